import QtQuick
import Vesk.Auth

// The API credentials page as the sign-in screen opens it: saving goes on with sign-in.
ApiCredentialsView {
    id: page
    required property LoginViewModel loginModel

    model: ApiCredentialsViewModel {
        onSaved: page.loginModel.apiCredentialsSaved()
    }
}
