/*
 * Shows a lasting warning when snapshots fail and, once they work again, a message that a
 * single-shot timer hides.
 */
#include "app/snapshotnotice.h"

SnapshotNotice::SnapshotNotice(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("SnapshotNotice"));
    setAccessibleName(QStringLiteral("備份狀態"));
    setFocusPolicy(Qt::NoFocus);
    hide();
    m_hide.setSingleShot(true);
    m_hide.setInterval(8000);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
}

QString SnapshotNotice::failingText()
{
    return QStringLiteral("無法備份未存檔的文字：當機或登出時可能遺失，請先存檔。");
}

QString SnapshotNotice::recoveredText() { return QStringLiteral("未存檔的文字已恢復備份。"); }

void SnapshotNotice::report(bool working)
{
    if (!working) {
        // A hide still pending from an earlier recovery would take the new warning away.
        m_hide.stop();
        setText(failingText());
        show();
        return;
    }
    // Hidden means no warning was given, so there is nothing to take back.
    if (isHidden())
        return;
    setText(recoveredText());
    m_hide.start();
}
