#include "host_status_tray.h"

#include "host_method_channel.h"
#include "l10n/app_strings.h"
#include "main_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSystemTrayIcon>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QWindow>

Q_LOGGING_CATEGORY(lcHostTray, "vesk.host.tray")

namespace {

const QString kTrayIconResource = QStringLiteral(":/vesk/host/TrayIcon.svg");
const QColor kBadgeRed(0xFF, 0x3B, 0x30);
const QColor kAvatarPlaceholder(0x8E, 0x8E, 0x93);
// The app gets this long to see "quitApp" before the process ends.
constexpr int kQuitDelayMs = 50;

QImage blankImage(int width, int height)
{
    QImage image(width * HostStatusTray::kPixelRatio, height * HostStatusTray::kPixelRatio,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(HostStatusTray::kPixelRatio);
    image.fill(Qt::transparent);
    return image;
}

// A number of any numeric type, taken by its integer part; nothing for anything else.
std::optional<qint64> integerPart(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        return qint64(std::clamp(std::trunc(number), -9.0e18, 9.0e18));
    }
    default:
        return std::nullopt;
    }
}

// A list whose every entry is a map (text keys are all a QVariantMap has).
std::optional<QVariantList> listOfMaps(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = value.toList();
    for (const QVariant &entry : list) {
        if (entry.metaType().id() != QMetaType::QVariantMap)
            return std::nullopt;
    }
    return list;
}

std::optional<QString> nonEmptyText(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

int clampedCount(qint64 count) { return int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max())); }

} // namespace

HostStatusTray &HostStatusTray::shared()
{
    static HostStatusTray *instance = new HostStatusTray;
    return *instance;
}

HostStatusTray::HostStatusTray(QObject *parent)
    : QObject(parent),
      m_openLabel(AppStrings::t(QStringLiteral("trayOpenVesk"))),
      m_quitLabel(AppStrings::t(QStringLiteral("trayQuit")))
{}

HostStatusTray::~HostStatusTray() = default;

MethodHandler HostStatusTray::handler()
{
    QPointer<HostStatusTray> self(this);
    return syncMethodHandler(kChannel, [self](const MethodCall &call) -> QVariant {
        if (!self)
            return {};
        return self->handle(call);
    });
}

void HostStatusTray::attach(bool trayAvailable)
{
    m_attached = true;
    HostMethodChannel(kChannel).setMethodCallHandler(handler());
    if (!trayAvailable) {
        qCInfo(lcHostTray).noquote() << "🔔 [Vesk] no system tray on this desktop; closing the window quits";
        return;
    }
    QPointer<HostStatusTray> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->createTrayItem();
    });
}

void HostStatusTray::createTrayItem()
{
    if (m_tray)
        return;
    m_baseIcon = makeTemplateIcon();
    m_menu = buildMenu();
    m_tray = std::make_unique<QSystemTrayIcon>();
    m_tray->setContextMenu(m_menu.get());
    // A left click opens the same menu as a right click.
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_menu)
            m_menu->popup(QCursor::pos());
    });
    refreshAppearance();
    m_tray->show();
}

QVariant HostStatusTray::handle(const MethodCall &call)
{
    if (call.method == QStringLiteral("update")) {
        if (call.arguments.metaType().id() != QMetaType::QVariantMap) {
            qCWarning(lcHostTray) << "tray update ignored: the argument is not a map";
            return {};
        }
        const QVariantMap update = call.arguments.toMap();
        if (update.contains(QStringLiteral("accounts"))) {
            if (std::optional<QVariantList> accounts = listOfMaps(update.value(QStringLiteral("accounts"))))
                m_accounts = *accounts;
            else
                qCWarning(lcHostTray) << "tray accounts ignored: not a list of maps";
        }
        if (std::optional<qint64> count = integerPart(update.value(QStringLiteral("unreadCount"))))
            m_unreadCount = clampedCount(*count);
        if (std::optional<QString> label = nonEmptyText(update.value(QStringLiteral("openLabel"))))
            m_openLabel = *label;
        if (std::optional<QString> label = nonEmptyText(update.value(QStringLiteral("quitLabel"))))
            m_quitLabel = *label;
        QPointer<HostStatusTray> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->refreshAppearance();
        });
        return {};
    }
    if (call.method == QStringLiteral("showApp")) {
        activateMainWindow();
        return {};
    }
    throw UnknownMethod{};
}

QString HostStatusTray::toolTip() const
{
    const QString name = QStringLiteral("Vesk");
    return m_unreadCount >= 1 ? name + QStringLiteral(" (") + QString::number(m_unreadCount) + u')' : name;
}

QImage HostStatusTray::currentIcon() const
{
    return iconWithBadge(m_baseIcon.isNull() ? makeTemplateIcon() : m_baseIcon, m_unreadCount);
}

void HostStatusTray::refreshAppearance()
{
    if (m_menu)
        fillMenu(*m_menu);
    if (m_tray) {
        m_tray->setIcon(iconOf(currentIcon()));
        m_tray->setToolTip(toolTip());
    }
    emit appearanceChanged();
}

std::unique_ptr<QMenu> HostStatusTray::buildMenu()
{
    auto menu = std::make_unique<QMenu>();
    fillMenu(*menu);
    return menu;
}

void HostStatusTray::fillMenu(QMenu &menu)
{
    menu.clear();
    bool first = true;
    for (const QVariant &entry : std::as_const(m_accounts)) {
        const QVariantMap account = entry.toMap();
        const std::optional<qint64> slot = integerPart(account.value(QStringLiteral("slot")));
        const QString name = account.value(QStringLiteral("name")).metaType().id() == QMetaType::QString
            ? account.value(QStringLiteral("name")).toString()
            : QString();
        const QVariant pathValue = account.value(QStringLiteral("avatarPath"));
        const QString path = pathValue.metaType().id() == QMetaType::QString ? pathValue.toString() : QString();
        const QVariant activeValue = account.value(QStringLiteral("active"));
        const bool active = activeValue.metaType().id() == QMetaType::Bool && activeValue.toBool();
        const std::optional<qint64> count = integerPart(account.value(QStringLiteral("unreadCount")));
        if (!first)
            menu.addSeparator();
        first = false;
        QString title = name;
        if (count && *count >= 1)
            title += QStringLiteral(" (") + QString::number(*count) + QLatin1Char(')');
        QAction *row = menu.addAction(iconOf(avatarImage(path, name)), title);
        row->setObjectName(QStringLiteral("trayAccount"));
        row->setData(slot && *slot >= std::numeric_limits<int>::min() && *slot <= std::numeric_limits<int>::max()
                         ? QVariant(int(*slot))
                         : QVariant(-1));
        row->setCheckable(true);
        row->setChecked(active);
        connect(row, &QAction::triggered, this, [this, row] { switchAccount(row->data()); });
    }
    if (!m_accounts.isEmpty())
        menu.addSeparator();
    QAction *open = menu.addAction(m_openLabel);
    open->setObjectName(QStringLiteral("trayOpen"));
    connect(open, &QAction::triggered, this, &HostStatusTray::openApp);
    QAction *quit = menu.addAction(m_quitLabel);
    quit->setObjectName(QStringLiteral("trayQuit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &HostStatusTray::quitApp);
}

void HostStatusTray::callApp(const QString &method, const QVariant &arguments)
{
    if (m_attached)
        HostMethodChannel(kChannel).invokeMethod(method, arguments);
}

void HostStatusTray::switchAccount(const QVariant &slot)
{
    if (slot.metaType().id() != QMetaType::Int)
        return;
    callApp(QStringLiteral("switchAccount"), QVariantMap{{QStringLiteral("slot"), slot.toInt()}});
    activateMainWindow();
}

void HostStatusTray::openApp()
{
    activateMainWindow();
    callApp(QStringLiteral("showApp"));
}

void HostStatusTray::quitApp()
{
    callApp(QStringLiteral("quitApp"));
    std::function<void()> terminate = m_terminate;
    if (!terminate)
        terminate = [] { QCoreApplication::quit(); };
    QTimer::singleShot(kQuitDelayMs, this, terminate);
}

QImage HostStatusTray::makeTemplateIcon()
{
    QImage image = blankImage(kIconSize, kIconSize);
    QImageReader reader(kTrayIconResource);
    reader.setScaledSize(image.size());
    QImage source = reader.read();
    if (source.isNull()) {
        const QIcon appIcon = QGuiApplication::windowIcon();
        if (appIcon.isNull())
            return image;
        source = appIcon.pixmap(image.size()).toImage();
    }
    // A template: only its alpha counts, drawn in the desktop's text colour with a one-pixel
    // rim in its window colour, so that it reads on a light panel and on a dark one alike.
    const QPalette palette = QGuiApplication::palette();
    const auto tinted = [&](const QColor &colour) {
        QImage glyph = blankImage(kIconSize, kIconSize);
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, kIconSize, kIconSize), source);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, kIconSize, kIconSize), colour);
        return glyph;
    };
    const QImage rim = tinted(palette.color(QPalette::Window));
    QPainter painter(&image);
    const qreal pixel = 1.0 / kPixelRatio;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
            painter.drawImage(QPointF(dx * pixel, dy * pixel), rim);
    }
    painter.drawImage(QPointF(0, 0), tinted(palette.color(QPalette::WindowText)));
    return image;
}

QIcon HostStatusTray::iconOf(const QImage &image)
{
    QIcon icon;
    if (image.isNull())
        return icon;
    QImage full = image;
    full.setDevicePixelRatio(1);
    icon.addPixmap(QPixmap::fromImage(full));
    const QSize logical = image.deviceIndependentSize().toSize();
    if (logical != image.size() && !logical.isEmpty()) {
        QImage small = image.scaled(logical, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        small.setDevicePixelRatio(1);
        icon.addPixmap(QPixmap::fromImage(small));
    }
    return icon;
}

QImage HostStatusTray::iconWithBadge(const QImage &base, int count)
{
    if (count <= 0)
        return base;
    QImage image = blankImage(kBadgedWidth, kIconSize);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, kIconSize, kIconSize), base);
    const QString text = count > 99 ? QStringLiteral("99+") : QString::number(count);
    const qreal width = count > 9 ? 14 : 10;
    const QRectF badge(kBadgedWidth - width, kIconSize - 10, width, 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadgeRed);
    painter.drawRoundedRect(badge, 5, 5);
    QFont font = QGuiApplication::font();
    font.setPixelSize(7);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Half a point below the exact centre.
    painter.drawText(badge.translated(0, 0.5), Qt::AlignCenter, text);
    return image;
}

QImage HostStatusTray::avatarImage(const QString &path, const QString &name)
{
    QImage image = blankImage(kAvatarSize, kAvatarSize);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, kAvatarSize, kAvatarSize);
    QPainterPath circle;
    circle.addEllipse(square);
    painter.setClipPath(circle);
    QImage photo;
    if (!path.isEmpty()) {
        QImageReader reader(path);
        // A photo is a small file; a huge image is not decoded for a 20-point avatar.
        reader.setAllocationLimit(64);
        photo = reader.read();
    }
    if (!photo.isNull()) {
        painter.drawImage(square, photo);
        return image;
    }
    painter.fillPath(circle, kAvatarPlaceholder);
    QString initial;
    if (!name.isEmpty()) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
        const qsizetype end = graphemes.toNextBoundary();
        initial = name.left(end > 0 ? end : 1).toUpper();
    }
    if (!initial.isEmpty()) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(square.translated(0, 1), Qt::AlignCenter, initial);
    }
    return image;
}

void HostStatusTray::activateMainWindow()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    QWindow *target = nullptr;
    for (QWindow *window : windows) {
        if (qobject_cast<MainWindow *>(window)) {
            target = window;
            break;
        }
    }
    if (!target && !windows.isEmpty())
        target = windows.first();
    if (!target)
        return;
    const Qt::WindowStates states = target->windowStates();
    if (states.testFlag(Qt::WindowMinimized))
        target->setWindowStates(states & ~Qt::WindowMinimized);
    target->show();
    target->raise();
    target->requestActivate();
    qCInfo(lcHostTray).noquote() << "🪟 [Vesk] main window brought to the front";
}
