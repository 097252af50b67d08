#include "platform/ui/services.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

namespace qb {

namespace {

// Texts carry file names, which may hold "<b>" or "&": never read them as markup.
void SetPlainText(QMessageBox& box, const QString& text) {
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
}

}  // namespace

TAnswer TMessageBoxPrompts::Ask(std::string_view text, std::string_view title, int style) {
    QMessageBox box(QApplication::activeWindow());
    SetPlainText(box, QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    box.setWindowTitle(QString::fromUtf8(title.data(), static_cast<int>(title.size())));
    switch (style) {
    case StyleErrorYesNo:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case StyleYesNoCancel:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case StyleYesNo:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return AnswerYes;
    case QMessageBox::No: return AnswerNo;
    case QMessageBox::Ok: return AnswerOk;
    default:
        // Closing the box with Esc or its frame means Cancel where there is
        // one, No where there is not.
        if (style == StyleYesNoCancel) return AnswerCancel;
        if (style == StyleYesNo || style == StyleErrorYesNo) return AnswerNo;
        return AnswerOk;
    }
}

namespace {

// A save dialog that takes only a file in a folder that exists. Qt's own
// dialog (not the desktop's), so that the check runs before it closes.
class TSaveFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QString folder = QFileInfo(files.front()).absolutePath();
            if (!QFileInfo(folder).isDir()) {
                QMessageBox box(QMessageBox::Warning, windowTitle(), {}, QMessageBox::Ok, this);
                SetPlainText(box, folder + "\nDirectory not found.\nPlease verify the correct directory name was given.");
                box.exec();
                return;
            }
        }
        QFileDialog::accept();
    }
};

// Qt's own dialogs keep their state (last folder, history, column widths)
// in a QtProject settings file in the user's config folder. The program
// writes no file there but its own, so their settings go to a place where no
// file can be made: the dialogs start fresh each time and nothing is written.
void KeepDialogStateOutOfTheConfigFolder() {
    static const bool once = [] {
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    (void)once;
}

// The file list's columns as wide as what they show, and the dialog wide
// enough for all of them, as far as the screen allows.
void FitColumns(QFileDialog& dialog, QTreeView& view) {
    QHeaderView* header = view.header();
    for (int c = 1; c < header->count(); ++c)
        if (!header->isSectionHidden(c))
            header->resizeSection(c, std::max({header->sectionSize(c), header->sectionSizeHint(c),
                                               static_cast<QAbstractItemView&>(view).sizeHintForColumn(c)}));
    const int missing = header->length() - view.viewport()->width();
    if (missing <= 0) return;
    const QRect screen = dialog.screen() ? dialog.screen()->availableGeometry() : QRect();
    const int width = screen.isEmpty() ? dialog.width() + missing : std::min(dialog.width() + missing, screen.width());
    dialog.resize(width, dialog.height());
}

void OpenAtReadableSize(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!view || !model) return;
    // Room for names of some 40 characters beside the other columns.
    const QFontMetrics metrics(view->font());
    const QSize start = dialog.sizeHint().expandedTo(QSize(metrics.averageCharWidth() * 110, metrics.height() * 28));
    dialog.resize(start);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [&dialog, view] {
        // The rows arrive after the signal; fit once they are in the view.
        QTimer::singleShot(0, &dialog, [&dialog, view] { FitColumns(dialog, *view); });
    });
}

}  // namespace

std::optional<QString> TDesktopDialogs::GetSaveFileName(QWidget* parent, const TSaveDialogRequest& request) {
    KeepDialogStateOutOfTheConfigFolder();
    TSaveFileDialog dialog(parent, request.Title, request.StartFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The filter names as given; the patterns in their last brackets only filter.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.Filters);
    if (!request.Filters.isEmpty()) dialog.selectNameFilter(request.Filters.front());
    dialog.setSizeGripEnabled(true);
    OpenAtReadableSize(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<QFont> TDesktopDialogs::ChooseFont(QWidget* parent, const QFont& initial,
                                                 const std::function<void(const QFont&)>& apply) {
    KeepDialogStateOutOfTheConfigFolder();
    // Qt's font dialog has no Apply button of its own; add one to its button box.
    QFontDialog dialog(initial, parent);
    dialog.setOption(QFontDialog::DontUseNativeDialog, true);
    if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* applyButton = box->addButton(QDialogButtonBox::Apply);
        QObject::connect(applyButton, &QPushButton::clicked, &dialog,
                         [&] { apply(dialog.currentFont()); });
    }
    // No underline or strike-out: the editor shows plain text. The two
    // effect boxes are the dialog's only check boxes; the sample beside them
    // keeps its height.
    const QList<QCheckBox*> effects = dialog.findChildren<QCheckBox*>();
    if (auto* group = effects.isEmpty() ? nullptr : qobject_cast<QGroupBox*>(effects.front()->parentWidget())) {
        for (QGroupBox* other : dialog.findChildren<QGroupBox*>())
            if (other != group) other->setMinimumHeight(group->sizeHint().height());
        group->hide();
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFont();
}

QUrl ShellUrl(const std::string& target) {
    // A local path is taken byte for byte (file names need not be UTF-8).
    if (!target.empty() && target[0] == '/')
        return QUrl::fromEncoded("file://" + QByteArray::fromStdString(target).toPercentEncoding("/"));
    return QUrl(QString::fromUtf8(target.c_str()), QUrl::TolerantMode);
}

void TDesktopShell::Open(const std::string& target) {
    if (target.empty()) return;
    QDesktopServices::openUrl(ShellUrl(target));
}

TAnswer TScriptedPrompts::Ask(std::string_view text, std::string_view title, int style) {
    Asked.push_back({std::string(text), std::string(title), style});
    if (OnAsk) OnAsk(Asked.back());
    if (Answers.empty()) return Fallback;
    TAnswer a = Answers.front();
    Answers.pop_front();
    return a;
}

std::optional<QString> TScriptedDialogs::GetSaveFileName(QWidget*, const TSaveDialogRequest& request) {
    SaveRequests.push_back(request);
    if (SaveAnswers.empty()) return std::nullopt;
    auto a = SaveAnswers.front();
    SaveAnswers.pop_front();
    return a;
}

std::optional<QFont> TScriptedDialogs::ChooseFont(QWidget*, const QFont& initial,
                                                  const std::function<void(const QFont&)>& apply) {
    FontInitials.push_back(initial);
    for (const QFont& f : FontApplies) apply(f);
    return FontAnswer;
}

}  // namespace qb
