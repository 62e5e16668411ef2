#pragma once

#include "image_save_action.h"
#include "image_viewer_page.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantList>
#include <algorithm>
#include <chrono>

class TdClient;

// The full-screen image viewer: a pager over a chat's photos that starts at the tapped one,
// the counter, the dismiss drag, the keys and saving the photo on screen. It opens with the
// photos it was handed and then loads the chat's photos around the tapped one.
class FullImageViewerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    // The item whose window shows the save toasts; the viewer itself.
    Q_PROPERTY(QQuickItem *context READ context WRITE setContext NOTIFY contextChanged)
    // The page on screen.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(ImageViewerPage *currentPage READ currentPage NOTIFY currentIndexChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // "2 / 5"; shown only with two pages or more.
    Q_PROPERTY(QString counterText READ counterText NOTIFY counterChanged)
    Q_PROPERTY(bool counterVisible READ counterVisible NOTIFY counterChanged)
    // The page on screen is magnified: no swiping, no dismiss drag, no arrow keys.
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY zoomedChanged)
    // The running dismiss drag in logical pixels, and what it fades.
    Q_PROPERTY(double dragOffset READ dragOffset NOTIFY dragChanged)
    Q_PROPERTY(double backgroundOpacity READ backgroundOpacity NOTIFY dragChanged)
    Q_PROPERTY(double barOpacity READ barOpacity NOTIFY dragChanged)
    Q_PROPERTY(bool barInteractive READ barInteractive NOTIFY dragChanged)
    // A save is running.
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    enum Role { PageRole = Qt::UserRole + 1, MessageIdRole, FileIdRole };
    Q_ENUM(Role)

    // A photo to show: its message, its file and its mini thumbnail.
    struct Image {
        qint64 messageId = 0;
        qint64 fileId = 0;
        QByteArray miniThumbnail;
    };

    static constexpr double kDismissDistance = 110;
    static constexpr double kFadeDistance = 260;
    // Photos asked for on each side of the tapped one, and at an edge reached.
    static constexpr int kSearchWindow = 50;

    explicit FullImageViewerModel(QObject *parent = nullptr);
    // client: the chat's photos are loaded through it (none: only the photos handed in).
    FullImageViewerModel(TdClient *client, FileDownloads &downloads, ImageSaveAction::Saver saver,
                         QObject *parent = nullptr);
    ~FullImageViewerModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QQuickItem *context() const { return m_context; }
    void setContext(QQuickItem *context);
    int currentIndex() const { return m_index; }
    ImageViewerPage *currentPage() const;
    int count() const { return int(m_pages.size()); }
    QString counterText() const;
    bool counterVisible() const { return m_pages.size() >= 2; }
    bool zoomed() const { return m_zoomed; }
    double dragOffset() const { return m_dragOffset; }
    double backgroundOpacity() const;
    double barOpacity() const;
    bool barInteractive() const;
    bool saving() const;

    // Opens on the images, at index clamped into the list; with a chat id the chat's photos
    // around the image at index follow.
    void open(qint64 chatId, const QList<Image> &images, int index);
    // From QML: message ids and a list of {fileId, miniThumbnail} maps of the same length.
    Q_INVOKABLE void open(qint64 chatId, const QVariantList &messageIds, int index, const QVariantList &images);

    // A page came into view: it asks for its file once.
    Q_INVOKABLE void loadPage(int row);
    // The page the pager settled on.
    Q_INVOKABLE void setCurrentIndex(int index);
    // Moves to a page over 220 ms when it exists and is not the page on screen.
    Q_INVOKABLE void goTo(int index);
    // A key press (not a repeat); true when the viewer handled it.
    Q_INVOKABLE bool handleKey(int key);
    Q_INVOKABLE void dragBy(double dy);
    // The end of the dismiss drag: closes past the dismiss distance, else springs back.
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE void close();
    Q_INVOKABLE void saveCurrent();

    // Photos asked for at a time (kSearchWindow unless a test makes it small).
    void setSearchWindow(int photos) { m_window = std::max(1, photos); }
    // A load of the chat's photos is running.
    bool loadingPhotos() const { return m_loading; }

signals:
    void contextChanged();
    void currentIndexChanged();
    void countChanged();
    void counterChanged();
    void zoomedChanged();
    void dragChanged();
    void savingChanged();
    // The pager should move to the page, animated.
    void pageRequested(int index, int durationMs);
    // The viewer should go away.
    void closed();
    // A load of the chat's photos ended (around the tapped one, or at an edge reached).
    void photosLoaded();

private:
    enum class Reach { Around, Older, Newer };
    QCoro::Task<> loadPhotos(qint64 fromId, int offset, int limit, Reach reach, quint64 generation);
    // At the first or last page, the photos beyond it while there may be more.
    void loadMoreAtTheEdge();
    // The pages added.
    int mergeAround(const QList<Image> &found);
    void adoptPage(ImageViewerPage *page);
    void setZoomed(bool zoomed);
    TdClient *client() const;

    TdClient *m_client = nullptr;
    // The client given to the maker; else the QML engine's.
    bool m_clientGiven = true;
    FileDownloads &m_downloads;
    ImageSaveAction *m_save = nullptr;
    QPointer<QQuickItem> m_context;
    QList<ImageViewerPage *> m_pages;
    int m_index = 0;
    bool m_zoomed = false;
    double m_dragOffset = 0;
    bool m_closed = false;
    bool m_loading = false;
    qint64 m_chatId = 0;
    int m_window = kSearchWindow;
    bool m_olderDone = true;
    bool m_newerDone = true;
    quint64 m_generation = 0;
};
