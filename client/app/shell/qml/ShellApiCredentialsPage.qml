import QtQuick
import Vesk.Auth

// The custom API credentials as the general settings open them: a save only closes the page;
// the values take effect at the next start of sign-in.
ApiCredentialsView {
    model: ApiCredentialsViewModel {}
}
