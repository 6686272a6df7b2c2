#include "ui/dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include <algorithm>

// --- file dialogs --------------------------------------------------------------

QStringList FileDialog::filterLabels() const
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList labels;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        labels << parts[i];
    return labels;
}

QStringList FileDialog::nameFilters() const
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // "*.*" means every file; Qt would ask for a dot in the name.
        for (QString &p : patterns)
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

QString FileDialog::withDefaultExtension(const QString &path) const
{
    if (path.isEmpty() || DefaultExt.isEmpty())
        return path;
    if (QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    // A file that exists under the very name typed is the one to open.
    if (m_mode == Mode::Open && QFileInfo::exists(path))
        return path;
    return path + QLatin1Char('.') + DefaultExt;
}

bool FileDialog::take(const QString &typed)
{
    if (typed.isEmpty())
        return false;
    FileName = withDefaultExtension(typed);
    return true;
}

namespace {

NameOnlyIconProvider &nameOnlyIcons()
{
    static NameOnlyIconProvider provider;
    return provider;
}

// The listing's sizes and dates in the program's language: Qt's file
// system model writes them by the system's locale, which under a C or
// English locale would be English among Chinese names and types.
class ListingInProgramLanguage final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case 1:
            return files->isDir(source) ? QVariant(QString()) : QVariant(QLocale().formattedDataSize(files->size(source)));
        case 3: {
            // The short date, and the time on a 24-hour clock: Qt's short
            // time for Taiwan holds a day-period letter it cannot write.
            const QLocale locale;
            return locale.toString(files->lastModified(source),
                                   locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm"));
        }
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

} // namespace

void FileDialog::configure(QFileDialog &dialog) const
{
    // Qt's own dialog, whose listing we control (see NameOnlyIconProvider).
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setIconProvider(&nameOnlyIcons());
    if (!dialog.proxyModel())
        dialog.setProxyModel(new ListingInProgramLanguage(&dialog));
    dialog.setAcceptMode(m_mode == Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // The named file need not exist on opening; saving replaces without asking.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // The entries show their labels only; the patterns stay behind them.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setSizeGripEnabled(true);
    const QStringList filters = nameFilters();
    dialog.setNameFilters(filters);
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FilterIndex - 1]);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
}

bool FileDialog::Execute(QWidget *parent)
{
    QFileDialog dialog(parent);
    configure(dialog);
    QComboBox *encodings = nullptr;
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()); grid && !Encodings.isEmpty()) {
        // A row of its own under the file type.
        auto *label = new QLabel(QStringLiteral("編碼："), &dialog);
        encodings = new QComboBox(&dialog);
        encodings->setObjectName(QStringLiteral("encodings"));
        encodings->addItems(Encodings);
        encodings->setCurrentIndex(std::clamp(EncodingIndex, 1, static_cast<int>(Encodings.size())) - 1);
        label->setBuddy(encodings);
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(encodings, row, 1);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    if (encodings)
        EncodingIndex = encodings->currentIndex() + 1;
    // Qt reports the entry by the text it shows, the label.
    const QString entry = dialog.selectedNameFilter();
    qsizetype index = filterLabels().indexOf(entry);
    if (index < 0)
        index = nameFilters().indexOf(entry);
    if (index >= 0)
        FilterIndex = static_cast<int>(index) + 1;
    return take(dialog.selectedFiles().constFirst());
}

QIcon NameOnlyIconProvider::icon(const QFileInfo &info) const
{
    // The file-system model has the file's status already; nothing is opened.
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo &info) const
{
    static const QMimeDatabase mimes;
    const QMimeType mime = info.isDir() ? mimes.mimeTypeForName(QStringLiteral("inode/directory"))
                                        : mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

// --- font dialog ---------------------------------------------------------------

namespace {

struct NamedColour
{
    const char *name;
    QRgb rgb;
};

// The sixteen colours of the usual font dialog.
constexpr NamedColour kColours[] = {
    {"黑色", 0x000000}, {"栗色", 0x800000}, {"綠色", 0x008000}, {"橄欖色", 0x808000},
    {"深藍色", 0x000080}, {"紫色", 0x800080}, {"藍綠色", 0x008080}, {"灰色", 0x808080},
    {"銀色", 0xC0C0C0}, {"紅色", 0xFF0000}, {"萊姆色", 0x00FF00}, {"黃色", 0xFFFF00},
    {"藍色", 0x0000FF}, {"洋紅色", 0xFF00FF}, {"水藍色", 0x00FFFF}, {"白色", 0xFFFFFF},
};

QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

FontColourDialog::FontColourDialog(const QFont &font, const QColor &colour, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("字型"));
    m_font = new QFontDialog(font, this);
    m_font->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    m_font->setWindowFlags(Qt::Widget);

    m_colour = new QComboBox(this);
    m_colour->setObjectName(QStringLiteral("ColourBox"));
    for (const NamedColour &c : kColours)
        m_colour->addItem(swatch(QColor(c.rgb)), QString::fromUtf8(c.name), QColor(c.rgb));
    int at = m_colour->findData(colour);
    if (at < 0 && colour.isValid()) {
        m_colour->addItem(swatch(colour), colour.name(), colour);
        at = m_colour->count() - 1;
    }
    m_colour->setCurrentIndex(std::max(at, 0));
    auto *label = new QLabel(QStringLiteral("色彩(&C):"), this);
    label->setBuddy(m_colour);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(label);
    colourRow->addWidget(m_colour);
    colourRow->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_font);
    layout->addLayout(colourRow);
    layout->addWidget(buttons);

    // The chooser is a dialog of its own: Escape would close it alone and
    // leave this one empty, and it keeps Return. Both are this dialog's.
    m_font->installEventFilter(this);
}

bool FontColourDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_font && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Cancel)) {
            reject();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QFont FontColourDialog::selectedFont() const { return m_font->currentFont(); }

QColor FontColourDialog::selectedColour() const { return m_colour->currentData().value<QColor>(); }

bool TFontDialog::Execute(QWidget *parent)
{
    FontColourDialog dialog(Font, Color, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Font = dialog.selectedFont();
    Color = dialog.selectedColour();
    return true;
}

// --- printer set-up --------------------------------------------------------------

TPrinterSetupDialog::TPrinterSetupDialog() = default;

TPrinterSetupDialog::~TPrinterSetupDialog() = default;

QPrinter &TPrinterSetupDialog::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

bool TPrinterSetupDialog::Execute(QWidget *parent)
{
    QPrintDialog dialog(&printer(), parent);
    return dialog.exec() == QDialog::Accepted;
}
