#include "tray/qttrayplatform.h"

#include "text/codepage.h"
#include "tray/applicationevents.h"
#include "tray/globalhotkey.h"
#include "tray/trayhostwatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QIconEngine>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <string_view>

using namespace trayapi;

namespace {

struct StockIcon
{
    TIDI_Icons icon;
    const char *themeName;
    QStyle::StandardPixmap standard;
};
// The desktop's own icon where its theme has one, else the style's.
constexpr StockIcon kStockIcons[] = {
    {idiAPPLICATION, "application-x-executable", QStyle::SP_TitleBarMenuButton},
    {idiASTERISK, "dialog-information", QStyle::SP_MessageBoxInformation},
    {idiEXCLAMATION, "dialog-warning", QStyle::SP_MessageBoxWarning},
    {idiHAND, "dialog-error", QStyle::SP_MessageBoxCritical},
    {idiQUESTION, "dialog-question", QStyle::SP_MessageBoxQuestion},
    {idiWINLOGO, "start-here", QStyle::SP_ComputerIcon},
};

// A stock icon looked up in the desktop's theme when it is first drawn: the
// lookup walks the theme's folders, which start-up need not wait for (the
// tray shows its own images; the stock one is the fallback).
class StockIconEngine final : public QIconEngine
{
public:
    explicit StockIconEngine(const StockIcon &stock) : m_stock(stock) {}

    QIconEngine *clone() const override { return new StockIconEngine(*this); }
    QString key() const override { return QStringLiteral("PlumoraStock"); }
    bool isNull() override { return false; }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }

private:
    const QIcon &icon()
    {
        if (!m_resolved) {
            m_icon = QIcon::fromTheme(QLatin1String(m_stock.themeName),
                                      QApplication::style()->standardIcon(m_stock.standard));
            m_resolved = true;
        }
        return m_icon;
    }

    StockIcon m_stock;
    QIcon m_icon;
    bool m_resolved = false;
};

QString fromRecordText(const QByteArray &bytes)
{
    return cp950::toUnicode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Qt draws the balloon itself where no notification service shows it, with
// a close button that has a picture and no name: a screen reader would
// read it as a nameless button.
void nameBalloonCloseButton()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QBalloonTip"))
            for (QAbstractButton *button : w->findChildren<QAbstractButton *>())
                if (button->accessibleName().isEmpty() && button->text().isEmpty())
                    button->setAccessibleName(QStringLiteral("關閉"));
}

} // namespace

std::vector<std::uint32_t> TrayClickTranslator::translate(QSystemTrayIcon::ActivationReason reason, qint64 nowMs,
                                                          int doubleClickIntervalMs)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        m_triggerBefore = m_lastTrigger;
        m_lastTrigger = nowMs;
        return {WmLButtonUp};
    case QSystemTrayIcon::DoubleClick: {
        const auto recent = [&](qint64 at) { return at >= 0 && nowMs - at <= doubleClickIntervalMs; };
        const int clicksSeen = int(recent(m_lastTrigger)) + int(recent(m_triggerBefore));
        m_lastTrigger = m_triggerBefore = -1;
        std::vector<std::uint32_t> messages;
        if (clicksSeen == 0)
            messages.push_back(WmLButtonUp);
        messages.push_back(WmLButtonDblClk);
        if (clicksSeen < 2)
            messages.push_back(WmLButtonUp);
        return messages;
    }
    case QSystemTrayIcon::Context:
        return {WmRButtonUp};
    case QSystemTrayIcon::MiddleClick:
        return {WmMButtonUp};
    case QSystemTrayIcon::Unknown:
        break;
    }
    return {};
}

QtTrayPlatform::QtTrayPlatform(QObject *parent)
    : QObject(parent)
    , m_hostWatcher(new TrayHostWatcher(this))
{
    connect(m_hostWatcher, &TrayHostWatcher::changed, this, &QtTrayPlatform::hostChanged);
}

// The icons are children and go with the platform.
QtTrayPlatform::~QtTrayPlatform() = default;

TWindowHandle QtTrayPlatform::allocateHWnd(TWndMethod method)
{
    const TWindowHandle wnd = m_nextWindow++;
    m_windows.emplace(wnd, std::move(method));
    return wnd;
}

void QtTrayPlatform::deallocateHWnd(TWindowHandle wnd)
{
    m_windows.erase(wnd);
}

qintptr QtTrayPlatform::defWindowProc(TWindowHandle, std::uint32_t, quintptr, qintptr)
{
    return 0;
}

void QtTrayPlatform::post(TWindowHandle wnd, std::uint32_t msg, quintptr wParam, qintptr lParam)
{
    QMetaObject::invokeMethod(
        this,
        [this, wnd, msg, wParam, lParam] {
            const auto it = m_windows.find(wnd);
            if (it == m_windows.end())
                return;
            // A copy: the window may be deallocated while it handles the message.
            const TWndMethod method = it->second;
            TMessage message{msg, wParam, lParam, 0};
            method(message);
        },
        Qt::QueuedConnection);
}

void QtTrayPlatform::postMouse(const IconKey &key, std::uint32_t mouseMessage)
{
    const auto it = m_icons.find(key);
    if (it != m_icons.end() && it->second.callbackMessage != 0)
        post(key.first, it->second.callbackMessage, key.second, static_cast<qintptr>(mouseMessage));
}

void QtTrayPlatform::activated(IconKey key, QSystemTrayIcon::ActivationReason reason)
{
    const auto it = m_icons.find(key);
    if (it == m_icons.end())
        return;
    Icon &entry = it->second;
    // The toolkit reports an activation on the button press; where the icon's
    // own window is known, its releases are reported instead (eventFilter).
    if (entry.drawn)
        return;
    for (std::uint32_t mouseMessage : entry.clicks.translate(reason, monotonicMs(), QApplication::doubleClickInterval()))
        postMouse(key, mouseMessage);
}

bool QtTrayPlatform::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    for (const auto &[key, entry] : m_icons) {
        if (entry.drawn != watched)
            continue;
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (type == QEvent::MouseButtonDblClick) {
            // The second press of a double click.
            if (mouse->button() == Qt::LeftButton)
                postMouse(key, WmLButtonDblClk);
        } else if (entry.drawn->rect().contains(mouse->position().toPoint())) {
            // A click is a release over the icon; a press dragged away is none.
            switch (mouse->button()) {
            case Qt::LeftButton:
                postMouse(key, WmLButtonUp);
                break;
            case Qt::RightButton:
                postMouse(key, WmRButtonUp);
                break;
            case Qt::MiddleButton:
                postMouse(key, WmMButtonUp);
                break;
            default:
                break;
            }
        }
        break;
    }
    return false;
}

void QtTrayPlatform::apply(Icon &entry, const TNotifyIconData &data)
{
    if (data.uFlags & NifMessage)
        entry.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NifIcon)
        entry.icon->setIcon(data.hIcon);
    if (data.uFlags & NifTip)
        entry.icon->setToolTip(fromRecordText(data.szTip));
}

bool QtTrayPlatform::shellNotifyIcon(std::uint32_t message, const TNotifyIconData &data)
{
    const IconKey key{data.hWnd, data.uID};
    const auto it = m_icons.find(key);
    switch (message) {
    case NimAdd: {
        if (it != m_icons.end() || !QSystemTrayIcon::isSystemTrayAvailable())
            return false;
        Icon &entry = m_icons[key];
        entry.icon = new QSystemTrayIcon(this);
        connect(entry.icon, &QSystemTrayIcon::activated, this,
                [this, key](QSystemTrayIcon::ActivationReason reason) { activated(key, reason); });
        apply(entry, data);
        // On X11 the toolkit makes a small top-level window for the icon,
        // which the notification area embeds; showing the icon creates it.
        const QWidgetList before = QApplication::topLevelWidgets();
        entry.icon->show();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->windowFlags().testFlag(Qt::BypassWindowManagerHint)) {
                entry.drawn = w;
                w->installEventFilter(this);
            }
        return true;
    }
    case NimModify: {
        if (it == m_icons.end())
            return false;
        apply(it->second, data);
        if (data.uFlags & NifInfo) {
            if (!QSystemTrayIcon::supportsMessages())
                return false;
            if (!data.szInfo.isEmpty())
                showBalloon(key, fromRecordText(data.szInfoTitle), fromRecordText(data.szInfo),
                            static_cast<int>(data.uTimeout));
        }
        return true;
    }
    case NimDelete: {
        if (it == m_icons.end())
            return false;
        dropIcon(it);
        return true;
    }
    default:
        return false;
    }
}

void QtTrayPlatform::dropIcon(std::map<IconKey, Icon>::iterator it)
{
    // Not deleted at once: the command may come from inside the icon's own signal.
    it->second.icon->hide();
    it->second.icon->deleteLater();
    m_icons.erase(it);
}

void QtTrayPlatform::showBalloon(const IconKey &key, const QString &title, const QString &text, int timeoutMs)
{
    // The balloon points at the icon, so it waits (without blocking) until the
    // notification area has given the icon its place. An icon that only its
    // toolkit window places sits at the origin until it is embedded; one that
    // the notification area draws itself has no geometry and needs no wait.
    QSystemTrayIcon *icon = m_icons.at(key).icon;
    const auto placed = [icon] {
        const QRect where = icon->geometry();
        return !where.isValid() || where.topLeft() != QPoint(0, 0);
    };
    const auto show = [icon, title, text, timeoutMs] {
        icon->showMessage(title, text, QSystemTrayIcon::Information, timeoutMs);
        nameBalloonCloseButton();
    };
    if (placed()) {
        show();
        return;
    }
    auto *poll = new QTimer(icon); // goes with the icon if it is deleted first
    poll->setInterval(20);
    QElapsedTimer waited;
    waited.start();
    connect(poll, &QTimer::timeout, icon, [poll, waited, placed, show] {
        if (!placed() && !waited.hasExpired(kBalloonPlacementWaitMs))
            return;
        poll->deleteLater();
        poll->stop();
        show();
    });
    poll->start();
}

void QtTrayPlatform::hostChanged()
{
    // Whatever the toolkit made of the change, the icons start afresh: gone
    // with the notification area that left, and added anew by their owners
    // to one that came.
    while (!m_icons.empty())
        dropIcon(m_icons.begin());
    const std::uint32_t message = QSystemTrayIcon::isSystemTrayAvailable() ? WmTaskbarCreated : WmTaskbarGone;
    for (const auto &[wnd, method] : m_windows)
        post(wnd, message, 0, 0);
}

bool QtTrayPlatform::shellIsVersion5()
{
    return QSystemTrayIcon::supportsMessages();
}

bool QtTrayPlatform::iconShown(TWindowHandle wnd, std::uint32_t id)
{
    return m_icons.count({wnd, id}) != 0 && QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayPlatform::showAppWindow(int cmdShow)
{
    ApplicationEvents::showApplicationWindow(cmdShow);
}

QIcon QtTrayPlatform::loadStockIcon(TIDI_Icons icon)
{
    for (const StockIcon &stock : kStockIcons)
        if (stock.icon == icon)
            return QIcon(new StockIconEngine(stock));
    return QIcon();
}

QPoint QtTrayPlatform::cursorPos()
{
    return QCursor::pos();
}

bool QtTrayPlatform::registerHotKey(TWindowHandle wnd, int id, unsigned modifiers, unsigned virtualKey)
{
    const std::pair<TWindowHandle, int> key{wnd, id};
    if (m_hotKeys.count(key) != 0 || m_windows.count(wnd) == 0)
        return false;
    const qintptr lParam = static_cast<qintptr>((virtualKey << 16) | modifiers);
    auto hotKey = std::make_unique<GlobalHotKey>(
        modifiers, virtualKey, [this, wnd, id, lParam] { post(wnd, WmHotKey, static_cast<quintptr>(id), lParam); });
    if (!hotKey->grabbed())
        return false;
    m_hotKeys.emplace(key, std::move(hotKey));
    return true;
}

bool QtTrayPlatform::unregisterHotKey(TWindowHandle wnd, int id)
{
    return m_hotKeys.erase({wnd, id}) != 0;
}

QSystemTrayIcon *QtTrayPlatform::trayIcon(TWindowHandle wnd, std::uint32_t id) const
{
    const auto it = m_icons.find({wnd, id});
    return it == m_icons.end() ? nullptr : it->second.icon;
}
