#pragma once
// Helpers for the editor pane's tests: files put into the list as a scan
// would, and the editor's text as the document and the widget hold it.

#include "support/fixture.h"

#include "discovery/ui/filelistview.h"
#include "editor/ui/editordocument.h"

#include <QPlainTextEdit>
#include <QStringListModel>

#include <string>
#include <vector>

namespace qbtest {

// Writes each file (path, bytes) and lists it, in order. The list shows the
// rows through a model of its own: what the editor needs of the list is its
// rows and its selection.
inline void ListFiles(TWindow& w, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, bytes] : files) {
        WriteFile(path, bytes);
        w->FileList->Add(path);
    }
    QStringList rows;
    for (int i = 0; i < w->FileList->GetCount(); ++i)
        rows << QString::number(i + 1) + ". " + QString::fromStdString(std::string(w->FileList->Get(i)));
    auto* model = qobject_cast<QStringListModel*>(w->ListBox1->model());
    if (!model) {
        model = new QStringListModel(w->ListBox1);
        w->ListBox1->setModel(model);
    }
    const int selected = w->ListBox1->ItemIndex();
    model->setStringList(rows);
    w->ListBox1->SetItemIndex(selected);
}

inline std::string DocumentText(TWindow& w) { return std::string(w->Document->Text()); }

// What the widget shows once it has caught up, with "\n" line breaks.
inline std::string ShownText(TWindow& w) {
    w->Document->SyncEditor();
    return w->Memo2->toPlainText().toStdString();
}

}  // namespace qbtest
