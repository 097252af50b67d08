/*
 * Builds the fixed-size About dialog from the program description and sends its input through one
 * event filter. Key presses become characters for FormKeyPress, where Escape clicks OK.
 * Left-button releases on the two link labels open the home page or the support note through the
 * shell service. Geometry is given in design pixels and multiplied by the scale, which is never
 * below 1.
 */
#include "support/ui/taboutform.h"

#include "app/ui/imagelist.h"
#include "platform/ui/qtext.h"
#include "support/feedback.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace qb {

namespace {

// A strip with a sunken line along its top edge.
class TTopLineBevel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // Mid above Light, one pixel apart, draws the line as a sunken groove.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width() - 1, 0);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(0, 1, width() - 1, 1);
    }
};

// Texts come from data.ini: never let them be read as markup.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, Qt::Alignment align) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    // Vertical centring is added to whatever horizontal alignment is asked for.
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

void MakeLink(QLabel* label, bool underline) {
    QPalette pal = label->palette();
    // The link colour is a fixed blue, whatever the style's palette.
    pal.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(pal);
    label->setCursor(Qt::PointingHandCursor);
    // Only the support address is underlined; the home page link is made with false.
    if (underline) {
        QFont f = label->font();
        f.setUnderline(true);
        label->setFont(f);
    }
}

// Escape becomes 27 and Return or Enter 13; any other key gives its character when it types
// exactly one ASCII character, else 0.
char KeyCharacter(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    default: {
        const QString text = key->text();
        return text.size() == 1 && text[0].unicode() < 128 ? static_cast<char>(text[0].unicode()) : 0;
    }
    }
}

}  // namespace

TAboutForm::TAboutForm(IShellService& shell, const TProgramInfo& info, double scale, QWidget* parent)
    : QDialog(parent), FShell(shell), FInfo(info) {
    setObjectName("AboutForm");
    setWindowTitle("About...");
    setWindowIcon(ProgramIcon());
    // Fixed border, system menu and close only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    // Scales below 1 are raised to 1; at 1.5 the 274 by 142 box becomes 411 by 213.
    const double s = scale < 1.0 ? 1.0 : scale;
    auto D = [s](int l, int t, int w, int h) {
        return QRect(qRound(l * s), qRound(t * s), qRound(w * s), qRound(h * s));
    };
    setFixedSize(qRound(274 * s), qRound(142 * s));

    Label1 = MakeLabel(this, "Label1", Q(info.Name + " " + info.Version), Qt::AlignHCenter);
    QFont title = Label1->font();
    title.setBold(true);
    title.setPixelSize(qRound(16 * s));
    Label1->setFont(title);
    Label1->setGeometry(D(0, 9, 274, 20));

    Label2 = MakeLabel(this, "Label2", "Home page:", Qt::AlignRight);
    Label2->setGeometry(D(0, 42, 73, 13));
    Label3 = MakeLabel(this, "Label3", Q(info.Homepage), Qt::AlignLeft);
    Label3->setGeometry(D(76, 42, 195, 13));
    MakeLink(Label3, false);

    Label4 = MakeLabel(this, "Label4", "Support:", Qt::AlignRight);
    Label4->setGeometry(D(1, 58, 72, 13));
    Label7 = MakeLabel(this, "Label7", Q(info.SupportEmail), Qt::AlignLeft);
    Label7->setGeometry(D(76, 58, 195, 13));
    MakeLink(Label7, true);

    Bevel1 = new TTopLineBevel(this);
    Bevel1->setObjectName("Bevel1");
    // This reads height() and width(), so it must follow setFixedSize; the strip is the bottom 31
    // design pixels.
    Bevel1->setGeometry(0, height() - qRound(31 * s), width(), qRound(31 * s));

    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setText("OK");
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    QFont bold = BitBtn1->font();
    bold.setBold(true);
    BitBtn1->setFont(bold);
    BitBtn1->setGeometry(D(102, 116, 78, 25));
    BitBtn1->setDefault(true);
    BitBtn1->setFocus();
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    // The box sees every key before its controls, and the links their clicks.
    installEventFilter(this);
    // Only widgets that exist at this point get the filter, so this must stay after every child is
    // created.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    // Centred on the screen rather than over the main window.
    if (QScreen* scr = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect desk = scr->availableGeometry();
        move(desk.center() - QPoint(width() / 2, height() / 2));
    }
}

void TAboutForm::FormKeyPress(char key) {
    if (key == 27) BitBtn1->click();
}

void TAboutForm::Image1Click() { FShell.Open(FInfo.Homepage); }

void TAboutForm::Label7Click() { FShell.Open(SupportNoteUrl(FInfo)); }

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const char key = KeyCharacter(static_cast<QKeyEvent*>(event));
        FormKeyPress(key);
        // Other keys, Return included, go on to the widget they were meant for.
        return key == 27;  // handled: the box is closing
    }
    if (event->type() == QEvent::MouseButtonRelease && (watched == Label3 || watched == Label7)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = static_cast<QLabel*>(watched);
        // The release must land inside the label, so a press dragged off it opens nothing.
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            if (watched == Label3) Image1Click();
            else Label7Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qb
