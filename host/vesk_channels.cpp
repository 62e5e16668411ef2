/*
 * Connects each host channel name to its handler at startup and returns the names in the order of
 * the calls. Most channels go through one local helper; the call media plugin and the status tray
 * register themselves, and their names are added by hand. Two clipboard readers give direct access
 * to what the clipboard channel reads.
 */
#include "vesk_channels.h"

#include "account_session_backup_keychain.h"
#include "app_delegate.h"
#include "app_icon_channel.h"
#include "app_info_channel.h"
#include "call_media_channel.h"
#include "call_media_devices_plugin.h"
#include "clipboard_channel.h"
#include "fonts_channel.h"
#include "host_status_tray.h"
#include "host_voice_recorder.h"
#include "native_translation_channel.h"
#include "push_channel.h"
#include "secure_store_channel.h"
#include "system_picture_in_picture_channel.h"
#include "window_channel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSystemTrayIcon>

QStringList VeskChannels::registerChannels(AppDelegate &delegate)
{
    QStringList registered;
    // Installing and listing happen together here, so a channel added this way cannot be missing
    // from the returned names.
    auto add = [&registered](const QString &name, MethodHandler handler) {
        HostMethodChannel(name).setMethodCallHandler(std::move(handler));
        registered << name;
    };
    add(ClipboardChannel::kName, ClipboardChannel::handler());
    add(FontsChannel::kName, FontsChannel::handler());
    add(AppInfoChannel::kName, AppInfoChannel::handler());
    add(AppIconChannel::kName, AppIconChannel::handler());
    add(NativeTranslationChannel::kName, NativeTranslationChannel::handler());
    add(AccountSessionBackupKeychain::kName,
        AccountSessionBackupKeychain::handler(std::make_shared<AccountSessionBackupKeychain>()));
    add(SecureStoreChannel::kName, SecureStoreChannel::handler(std::make_shared<SecureStoreChannel>()));
    // The delegate gets its push channel before the handler that is given the delegate is
    // installed.
    delegate.setPushChannel(HostMethodChannel(PushChannel::kName));
    add(PushChannel::kName, PushChannel::handler(&delegate));
    add(SystemPictureInPictureChannel::kName, SystemPictureInPictureChannel::handler());
    add(WindowChannel::kName, WindowChannel::handler());
    add(HostVoiceRecorder::kName, HostVoiceRecorder::handler(std::make_shared<HostVoiceRecorder>()));
    CallMediaPlugin::registerChannel(desktopCallMediaDevices());
    // Registered outside the helper, so without this line the name would be missing from the
    // result.
    registered << CallMediaPlugin::kName;
    // Called with or without a system tray; availability is only passed in, and the channel name
    // is listed either way.
    HostStatusTray::shared().attach(QSystemTrayIcon::isSystemTrayAvailable());
    registered << HostStatusTray::kChannel;
    return registered;
}

QVariant VeskChannels::readClipboardImage()
{
    return ClipboardChannel::readImage(QGuiApplication::clipboard()->mimeData());
}

QStringList VeskChannels::readClipboardFiles()
{
    return ClipboardChannel::readFiles(QGuiApplication::clipboard()->mimeData());
}
