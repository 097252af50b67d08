// The transformation commands: Transform, Previous, Next, All and Abort.

#include "app/ui/tmainform.h"

#include <QCheckBox>
#include <QLineEdit>

namespace qb {

void TMainForm::SetProcessNames(bool value) {
    ProcessNames = value;
    Edit7->setVisible(value);
    CheckBox5->setChecked(value);
    CheckBox6->setEnabled(value);
}

void TMainForm::CheckBox5Click() { SetProcessNames(CheckBox5->isChecked()); }

void TMainForm::BitBtn5Click() { AbortRequested = true; }

void TMainForm::Edit2KeyPress(char key) {
    if (key == 13) RunCommand(Transform);
}

bool TMainForm::TransformDocument() { return false; }
bool TMainForm::TransformNextFile(bool) { return false; }
bool TMainForm::TransformPrevFile(bool) { return false; }
void TMainForm::TransformExecute() {}
void TMainForm::TransformNextExecute() {}
void TMainForm::TransformPrevExecute() {}
void TMainForm::TransformAllExecute() {}

}  // namespace qb
