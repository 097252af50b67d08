#pragma once
// The About box: name and version, the home page and the support address,
// both clickable. It exists only while it is shown (exec()).

#include "platform/ui/services.h"
#include "support/programinfo.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace qb {

class TAboutForm : public QDialog {
    Q_OBJECT

public:
    // The links go through shell; scale turns design pixels into screen
    // pixels (the main window's layout scale), so larger desktop fonts fit.
    TAboutForm(IShellService& shell, const TProgramInfo& info, double scale = 1.0,
               QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;  // name and version
    QLabel* Label2 = nullptr;  // "Home page:"
    QLabel* Label3 = nullptr;  // the home page, a link
    QLabel* Label4 = nullptr;  // "Support:"
    QLabel* Label7 = nullptr;  // the support address, a link
    QFrame* Bevel1 = nullptr;  // the bottom strip with its top line
    QPushButton* BitBtn1 = nullptr;

    void FormKeyPress(char key);
    void Image1Click();
    void Label7Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IShellService& FShell;
    TProgramInfo FInfo;
};

}  // namespace qb
