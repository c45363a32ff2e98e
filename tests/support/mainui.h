// The main window's controls by their object names, for tests that drive
// the real window as a user would. The window keeps its generated layout to
// itself; tests find the same controls by name.
#pragma once

#include "gui/widgets/boundfields.h"
#include "gui/widgets/datacontrol.h"
#include "gui/windows/mainwindow.h"
#include "support/controls.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

namespace qel::test {

// Looks up the window's controls once, while the struct is being built, and keeps plain pointers
// that tests then read and drive directly. The window must already have created its controls, and
// it keeps owning them, so this struct must not be used after the window is gone; MainFixture
// declares it after the app for that reason. The lookups run in the order of the members, and the
// first one that finds nothing throws, so a renamed or removed control stops every test that
// builds this struct, even one that never uses that control.
struct MainControls : NamedControls {
    // The base is built before the members below, so find() already has its window when their
    // initializers call it.
    explicit MainControls(QWidget& window) : NamedControls(window) { }
    // Names match by exact case: asking for "Menu1" here would find nothing and throw, although
    // "menu1" exists. A control with the right name but another type counts as missing too.
    QAction* menu1 = find<QAction>("menu1");
    QAction* menu2 = find<QAction>("menu2");
    QAction* menu3 = find<QAction>("menu3");
    QAction* menu52 = find<QAction>("menu52");
    QAction* menu54 = find<QAction>("menu54");
    QAction* menu5 = find<QAction>("menu5");
    // MainFixture reads the enabled state of this action together with menu8 and menu9, and
    // expects the three to agree.
    QAction* Menu7 = find<QAction>("Menu7");
    QAction* menu8 = find<QAction>("menu8");
    QAction* menu9 = find<QAction>("menu9");
    QAction* menu11 = find<QAction>("menu11");
    QAction* menu12 = find<QAction>("menu12");
    QAction* Menu13 = find<QAction>("Menu13");
    QAction* menu14 = find<QAction>("menu14");
    QAction* menu18 = find<QAction>("menu18");
    QAction* Menu19 = find<QAction>("Menu19");
    QAction* menu21 = find<QAction>("menu21");
    QAction* menu24 = find<QAction>("menu24");
    QAction* Menu25 = find<QAction>("Menu25");
    QAction* menu26 = find<QAction>("menu26");
    QAction* menu28 = find<QAction>("menu28");
    QAction* menu30 = find<QAction>("menu30");
    QAction* menu32 = find<QAction>("menu32");
    QAction* menu50 = find<QAction>("menu50");
    QAction* spcer2 = find<QAction>("spcer2");
    QAction* spacer2 = find<QAction>("spacer2");
    QAction* menu15 = find<QAction>("menu15");
    QAction* menu20 = find<QAction>("menu20");
    QAction* spacer1 = find<QAction>("spacer1");
    QAction* menu29 = find<QAction>("menu29");
    QWidget* centralwidget = find<QWidget>("centralwidget");
    // The search goes through all descendants, so a field is found however deeply frames nest it,
    // and moving it to another frame does not break its lookup.
    QGroupBox* Frame6 = find<QGroupBox>("Frame6");
    FieldEdit* FldLastName = find<FieldEdit>("FldLastName");
    FieldEdit* FldFirstName = find<FieldEdit>("FldFirstName");
    QGroupBox* Frame4 = find<QGroupBox>("Frame4");
    MemoEdit* FldAddress = find<MemoEdit>("FldAddress");
    FieldEdit* FldCity = find<FieldEdit>("FldCity");
    FieldEdit* FldState = find<FieldEdit>("FldState");
    FieldEdit* FldZip = find<FieldEdit>("FldZip");
    QGroupBox* Frame1 = find<QGroupBox>("Frame1");
    QRadioButton* RadioPhone1_0 = find<QRadioButton>("RadioPhone1_0");
    QRadioButton* RadioPhone1_1 = find<QRadioButton>("RadioPhone1_1");
    QRadioButton* RadioPhone1_2 = find<QRadioButton>("RadioPhone1_2");
    QPushButton* Ringie1 = find<QPushButton>("Ringie1");
    QLabel* Label6 = find<QLabel>("Label6");
    QLabel* Label5 = find<QLabel>("Label5");
    QLabel* Label4 = find<QLabel>("Label4");
    FieldEdit* FldArea1 = find<FieldEdit>("FldArea1");
    FieldEdit* FldPre1 = find<FieldEdit>("FldPre1");
    FieldEdit* FldLata1 = find<FieldEdit>("FldLata1");
    QGroupBox* Frame2 = find<QGroupBox>("Frame2");
    QRadioButton* RadioPhone2_0 = find<QRadioButton>("RadioPhone2_0");
    QRadioButton* RadioPhone2_1 = find<QRadioButton>("RadioPhone2_1");
    QRadioButton* RadioPhone2_2 = find<QRadioButton>("RadioPhone2_2");
    QPushButton* Ringie2 = find<QPushButton>("Ringie2");
    QLabel* Label3 = find<QLabel>("Label3");
    QLabel* Label2 = find<QLabel>("Label2");
    QLabel* Label1 = find<QLabel>("Label1");
    FieldEdit* FldArea2 = find<FieldEdit>("FldArea2");
    FieldEdit* FldPre2 = find<FieldEdit>("FldPre2");
    FieldEdit* FldLata2 = find<FieldEdit>("FldLata2");
    QGroupBox* Frame5 = find<QGroupBox>("Frame5");
    MemoEdit* FldNotes = find<MemoEdit>("FldNotes");
    QGroupBox* Frame3 = find<QGroupBox>("Frame3");
    FieldEdit* FldEmail = find<FieldEdit>("FldEmail");
    QGroupBox* Frame7 = find<QGroupBox>("Frame7");
    QComboBox* Combo1 = find<QComboBox>("Combo1");
    QLabel* Label7 = find<QLabel>("Label7");
    // MainFixture takes this box's visibility and the enabled state of SearchBut as part of
    // whether the entry fields are shown.
    FieldEdit* fldSearchBox = find<FieldEdit>("fldSearchBox");
    QPushButton* SearchBut = find<QPushButton>("SearchBut");
    DataControl* Data1 = find<DataControl>("Data1");
    // Hidden controls are found as well, so a pointer here does not mean the user can see the
    // control; a test has to ask for its visibility.
    FieldEdit* FileNm = find<FieldEdit>("FileNm");
    FieldEdit* FileNameBox = find<FieldEdit>("FileNameBox");
    FieldEdit* FocusLocBox = find<FieldEdit>("FocusLocBox");
    FieldEdit* Crit = find<FieldEdit>("Crit");
    FieldEdit* OptBox1 = find<FieldEdit>("OptBox1");
    FieldEdit* OptBox2 = find<FieldEdit>("OptBox2");
    QMenuBar* menubar = find<QMenuBar>("menubar");
    // These are the menus themselves, not the actions that open them; a test that needs such an
    // action gets it from menuAction().
    QMenu* Menu0 = find<QMenu>("Menu0");
    QMenu* menu99 = find<QMenu>("menu99");
    QMenu* menu6 = find<QMenu>("menu6");
    QMenu* Menu10 = find<QMenu>("Menu10");
    QMenu* menu17 = find<QMenu>("menu17");
    QMenu* Menu22 = find<QMenu>("Menu22");
    QMenu* menu31 = find<QMenu>("menu31");
};

}  // namespace qel::test
