#include "vesk_app_state.h"

#include "components/td_file_image_source.h"
#include "tdlib/td_client.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAppState, "vesk.app.root")

namespace {

QCoro::Task<> startTdClient()
{
    try {
        co_await TdClient::shared().start();
    } catch (const std::exception &e) {
        qCCritical(lcAppState) << "TDLib client did not start:" << e.what();
    }
}

} // namespace

VeskAppState::VeskAppState(std::shared_ptr<Preferences> prefs, QObject *parent)
    : QObject(parent), m_prefs(std::move(prefs)),
      m_termsGate(new FirstLaunchTermsGateViewModel(m_prefs, this))
{
}

void VeskAppState::start()
{
    if (m_started)
        return;
    m_started = true;
    // The TDLib bridge, and images and avatars over its file downloads.
    ImageFileSource::setShared(&TdFileImageSource::shared());
    startTdClient();
}
