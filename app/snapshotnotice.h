// The status bar's word about snapshots of the unsaved text: hidden while
// they are written as they should be, so the bar shows only its caret
// field; a warning for as long as they cannot be written; and for a few
// seconds, that they are written again. It never takes the focus or asks.
#pragma once

#include <QLabel>
#include <QTimer>

class SnapshotNotice : public QLabel
{
    Q_OBJECT

public:
    explicit SnapshotNotice(QWidget *parent = nullptr);

    // Snapshots stopped being written (false), or are written again (true).
    void report(bool working);
    // How long "written again" stays on show.
    void setRecoveredShownFor(int ms) { m_hide.setInterval(ms); }

    static QString failingText();
    static QString recoveredText();

private:
    QTimer m_hide;
};
