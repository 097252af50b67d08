// Program entry: the application, the main window and the event loop.

#include "app/ui/tmainform.h"
#include "platform/ui/tapplication.h"

#include <exception>

int main(int argc, char** argv) {
    qb::TApplication app(argc, argv);
    try {
        qb::TMainForm form;
        if (form.TerminateRequested) return 0;
        form.show();
        app.exec();
    } catch (const std::exception& e) {
        qb::TApplication::ShowError(e.what());
    }
    return 0;
}
