import QtQuick
import Vesk.Auth
import QtQuick.Templates as T
import QtQuick.Layouts
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The sign-in screen: header, the current step, the error text, the terms footer and the
// top row of actions. Pages it opens go out through pageRequested. Each step gives its
// first field the keyboard when it appears; Tab runs top row, step, footer.
FocusScope {
    id: root
    objectName: "loginView"
    required property LoginViewModel model
    // Asks the enclosing navigator for a page (a component, or a view's name) with its
    // properties; onClosed gets its result.
    // onClosed may run after this view is gone (its pages go with the stack).
    signal pageRequested(var page, var properties, var onClosed)

    focus: true
    // The step's first field takes the keyboard when the step appears or the screen
    // comes back from a page over it.
    function focusStep() {
        if (stepLoader.item && stepLoader.item.focusFirst)
            stepLoader.item.focusFirst()
    }
    T.StackView.onActivated: focusStep()
    Keys.onEscapePressed: event => { event.accepted = root.model.refusesPop; if (event.accepted) root.model.showPhoneEntry() }
    Keys.onBackPressed: event => { event.accepted = root.model.refusesPop; if (event.accepted) root.model.showPhoneEntry() }

    Connections {
        target: root.model
        function onCountryPickerRequested() {
            root.popup("CountryPickerView.qml", {}, picker => picker.selected.connect(
                           country => root.model.selectCountry(country.dialCode))).open()
        }
        function onAccountRestoreRequested() {
            root.pageRequested(root.page("qrc:/qt/qml/Vesk/Auth/LoginBackupPage.qml"), {loginModel: root.model},
                               result => { if (root) root.model.accountRestoreClosed(result) })
        }
        function onApiSetupRequested() {
            root.pageRequested(root.page("qrc:/qt/qml/Vesk/Auth/LoginApiCredentialsPage.qml"), {loginModel: root.model},
                               () => {})
        }
        function onProxySetupRequested(guideFromLogin) {
            root.pageRequested(root.page("qrc:/qt/qml/Vesk/Settings/ProxyView.qml"),
                               {loginMode: true, guideFromLogin: guideFromLogin, showBack: true},
                               result => { if (root) root.model.networkPageClosed(result) })
        }
        function onNetworkRescueRequested() {
            root.pageRequested(root.page("qrc:/qt/qml/Vesk/Settings/NetworkRescueWizard.qml"), {},
                               result => { if (root) root.model.networkPageClosed(result) })
        }
        function onBackOptionsRequested() { root.popup("LoginBackSheet.qml", {model: root.model}).open() }
        function onTermsRequested() { root.popup("TermsSheet.qml", {}).open() }
    }

    // Pages and sheets are compiled and made on first use, so the first screen loads only
    // what it shows.
    property var pageComponents: ({})
    function page(url) {
        if (!pageComponents[url])
            pageComponents[url] = Qt.createComponent(url)
        return pageComponents[url]
    }
    // Sheets of this folder, made once on first use; made(sheet) runs once after making it.
    property var popups: ({})
    function popup(file, properties, made) {
        if (!popups[file]) {
            popups[file] = page(Qt.resolvedUrl(file)).createObject(root, properties)
            if (made)
                made(popups[file])
        }
        return popups[file]
    }

    ChatWallpaperLayer {
        id: wallpaper
        anchors.fill: parent
    }

    // Top row.
    LoginIconButton {
        objectName: "backButton"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.top: parent.top
        anchors.topMargin: 8
        visible: root.model.backButtonShown
        icon: "back"
        size: 26
        onTapped: root.model.back()
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.top: parent.top
        anchors.topMargin: 8
        spacing: 4
        LoginIconButton {
            objectName: "qrLoginButton"
            visible: root.model.qrActionShown
            enabled: !root.model.busy
            icon: "qr"
            tooltip: L10n.Strings.tr("loginWithQrCode")
            onTapped: root.model.requestQrLogin()
        }
        LoginIconButton {
            objectName: "restoreButton"
            visible: root.model.restoreActionShown
            enabled: !root.model.busy
            icon: "restore"
            tooltip: L10n.Strings.tr("accountBackupRestoreAccount")
            badgeText: root.model.restoreBadgeText
            onTapped: root.model.openAccountRestore()
        }
        LoginIconButton {
            objectName: "proxyButton"
            icon: "proxy"
            tooltip: L10n.Strings.tr("proxyTitle")
            color: root.model.proxyUsable ? AppTheme.brand : AppColors.textPrimary
            dot: root.model.proxyUsable
            longPressEnabled: root.model.proxyUsable
            onTapped: root.model.openProxySetup()
            onLongPressed: root.model.disableProxy()
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.topMargin: 56
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: DesktopScrollBar {
            policy: scroller.contentHeight > scroller.height ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            width: Math.min(scroller.width - 48, 420)
            x: (scroller.width - width) / 2
            y: 8
            spacing: 18

            // Header.
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                VeskLogo {
                    Layout.alignment: Qt.AlignHCenter
                }
                VeskWordmark {
                    Layout.alignment: Qt.AlignHCenter
                    fontSize: 26
                    color: AppColors.textPrimary
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    textFormat: Text.PlainText
                    text: L10n.Strings.tr("loginTelegramAccountTitle")
                    font: AppTextStyle.live.bodyFont()
                    color: AppColors.textSecondary
                }
                // What TDLib is doing while it is not connected yet.
                Row {
                    objectName: "connectionState"
                    Layout.alignment: Qt.AlignHCenter
                    visible: root.model.connectionText !== ""
                    spacing: 8
                    Spinner {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        color: AppColors.textSecondary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.model.connectionText
                        font: AppTextStyle.live.footnoteFont()
                        color: AppColors.textSecondary
                        textFormat: Text.PlainText
                    }
                }
            }

            Loader {
                id: stepLoader
                objectName: "stepLoader"
                Layout.fillWidth: true
                readonly property int step: root.model.step
                // Each step is compiled on first use: the first screen loads only its own.
                readonly property string stepFile: ({
                    [LoginViewModel.PhoneStep]: "LoginPhoneStep.qml",
                    [LoginViewModel.CredentialsNotice]: "LoginCredentialsNotice.qml",
                    [LoginViewModel.RegistrationStep]: "LoginRegistrationStep.qml",
                    [LoginViewModel.PasswordStep]: "LoginPasswordStep.qml",
                    [LoginViewModel.CodeStep]: "LoginCodeStep.qml",
                    [LoginViewModel.FreshSessionWait]: "LoginFreshSessionWait.qml",
                    [LoginViewModel.QrStep]: "LoginQrStep.qml"
                })[step] ?? ""
                focus: true
                onLoaded: Qt.callLater(root.focusStep)
                onStepFileChanged: showStep()
                Component.onCompleted: showStep()
                function showStep() {
                    if (stepFile === "")
                        source = ""
                    else
                        setSource(Qt.resolvedUrl(stepFile),
                                  step === LoginViewModel.FreshSessionWait ? {} : {model: root.model})
                }
            }

            Text {
                objectName: "errorText"
                Layout.fillWidth: true
                visible: root.model.errorText !== ""
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: root.model.errorText
                font.pixelSize: 13
                color: AppTheme.unreadBadge
            }
            TonalButton {
                objectName: "networkRescueButton"
                Layout.alignment: Qt.AlignLeft
                visible: root.model.errorText !== "" && root.model.showNetworkHint
                enabled: !root.model.busy
                text: L10n.Strings.tr("proxyRescueTitle")
                onClicked: root.model.openNetworkRescue()
            }

            Text {
                objectName: "termsButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                textFormat: Text.PlainText
                text: L10n.Strings.tr("loginTermsButton")
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: AppColors.textSecondary
                activeFocusOnTab: true
                Keys.onReturnPressed: root.model.openTerms()
                Keys.onEnterPressed: root.model.openTerms()
                Keys.onSpacePressed: root.model.openTerms()
                FocusRing {}
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.model.openTerms()
                }
            }
        }
    }
}
