#include "tray/qttrayplatform.h"

#include "text/codepage.h"
#include "tray/applicationevents.h"
#include "tray/globalhotkey.h"

#include <QApplication>
#include <QCursor>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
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

} // namespace

std::vector<std::uint32_t> TTrayClickTranslator::translate(QSystemTrayIcon::ActivationReason reason, qint64 nowMs,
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

TQtTrayPlatform::TQtTrayPlatform(QObject *parent)
    : QObject(parent)
{
}

// The icons are children and go with the platform.
TQtTrayPlatform::~TQtTrayPlatform() = default;

TWindowHandle TQtTrayPlatform::allocateHWnd(TWndMethod method)
{
    const TWindowHandle wnd = m_nextWindow++;
    m_windows.emplace(wnd, std::move(method));
    return wnd;
}

void TQtTrayPlatform::deallocateHWnd(TWindowHandle wnd)
{
    m_windows.erase(wnd);
}

qintptr TQtTrayPlatform::defWindowProc(TWindowHandle, std::uint32_t, quintptr, qintptr)
{
    return 0;
}

void TQtTrayPlatform::post(TWindowHandle wnd, std::uint32_t msg, quintptr wParam, qintptr lParam)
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

void TQtTrayPlatform::activated(IconKey key, QSystemTrayIcon::ActivationReason reason)
{
    const auto it = m_icons.find(key);
    if (it == m_icons.end())
        return;
    Icon &entry = it->second;
    for (std::uint32_t mouseMessage : entry.clicks.translate(reason, monotonicMs(), QApplication::doubleClickInterval()))
        if (entry.callbackMessage != 0)
            post(key.first, entry.callbackMessage, key.second, static_cast<qintptr>(mouseMessage));
}

void TQtTrayPlatform::apply(Icon &entry, const TNotifyIconData &data)
{
    if (data.uFlags & NifMessage)
        entry.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NifIcon)
        entry.icon->setIcon(data.hIcon);
    if (data.uFlags & NifTip)
        entry.icon->setToolTip(fromRecordText(data.szTip));
}

bool TQtTrayPlatform::shellNotifyIcon(std::uint32_t message, const TNotifyIconData &data)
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
        entry.icon->show();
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
                it->second.icon->showMessage(fromRecordText(data.szInfoTitle), fromRecordText(data.szInfo),
                                             QSystemTrayIcon::Information, static_cast<int>(data.uTimeout));
        }
        return true;
    }
    case NimDelete: {
        if (it == m_icons.end())
            return false;
        // Not deleted at once: the command may come from inside the icon's own signal.
        it->second.icon->hide();
        it->second.icon->deleteLater();
        m_icons.erase(it);
        return true;
    }
    default:
        return false;
    }
}

bool TQtTrayPlatform::shellIsVersion5()
{
    return QSystemTrayIcon::supportsMessages();
}

void TQtTrayPlatform::showAppWindow(int cmdShow)
{
    TApplicationEvents::showApplicationWindow(cmdShow);
}

QIcon TQtTrayPlatform::loadStockIcon(TIDI_Icons icon)
{
    for (const StockIcon &stock : kStockIcons)
        if (stock.icon == icon)
            return QIcon(new StockIconEngine(stock));
    return QIcon();
}

QPoint TQtTrayPlatform::cursorPos()
{
    return QCursor::pos();
}

bool TQtTrayPlatform::registerHotKey(TWindowHandle wnd, int id, unsigned modifiers, unsigned virtualKey)
{
    const std::pair<TWindowHandle, int> key{wnd, id};
    if (m_hotKeys.count(key) != 0 || m_windows.count(wnd) == 0)
        return false;
    const qintptr lParam = static_cast<qintptr>((virtualKey << 16) | modifiers);
    auto hotKey = std::make_unique<TGlobalHotKey>(
        modifiers, virtualKey, [this, wnd, id, lParam] { post(wnd, WmHotKey, static_cast<quintptr>(id), lParam); });
    if (!hotKey->grabbed())
        return false;
    m_hotKeys.emplace(key, std::move(hotKey));
    return true;
}

bool TQtTrayPlatform::unregisterHotKey(TWindowHandle wnd, int id)
{
    return m_hotKeys.erase({wnd, id}) != 0;
}

QSystemTrayIcon *TQtTrayPlatform::trayIcon(TWindowHandle wnd, std::uint32_t id) const
{
    const auto it = m_icons.find({wnd, id});
    return it == m_icons.end() ? nullptr : it->second.icon;
}
