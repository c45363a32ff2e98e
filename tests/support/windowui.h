// The controls of the secondary windows by their object names, for tests
// that drive the real windows as a user would.
#pragma once

#include "gui/widgets/boundfields.h"
#include "support/controls.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace qel::test {

// "QelAddress Preferences".
struct PrefsControls : NamedControls {
    // The base is built before the members, so find() already has its window when the initialisers
    // below run. They run in the order of declaration, once for each object.
    explicit PrefsControls(QWidget& window) : NamedControls(window) { }
    // Names such as Shape1, Frame1 and Label1 occur in other windows too, so these pointers are
    // right only if the constructor was given the preferences window itself.
    QFrame* Shape1 = find<QFrame>("Shape1");
    QGroupBox* Frame1 = find<QGroupBox>("Frame1");
    QLabel* Label9 = find<QLabel>("Label9");
    // The string has to match the control's object name and the template argument its class. The
    // compiler cannot check either against the window, so a rename there has to be repeated here
    // by hand.
    FieldEdit* FArea = find<FieldEdit>("FArea");
    QLabel* Label11 = find<QLabel>("Label11");
    FieldEdit* FLine = find<FieldEdit>("FLine");
    QLabel* Label7 = find<QLabel>("Label7");
    FieldEdit* FComm = find<FieldEdit>("FComm");
    QLabel* Label2 = find<QLabel>("Label2");
    FieldEdit* FBaud = find<FieldEdit>("FBaud");
    QLabel* Label12 = find<QLabel>("Label12");
    FieldEdit* FInit = find<FieldEdit>("FInit");
    QLabel* Label13 = find<QLabel>("Label13");
    FieldEdit* FHang = find<FieldEdit>("FHang");
    QGroupBox* Frame2 = find<QGroupBox>("Frame2");
    // The two radio buttons are separate controls whose names end in _0 and _1, so each has its
    // own lookup and there is no array to index.
    QRadioButton* OptUseDef_0 = find<QRadioButton>("OptUseDef_0");
    QRadioButton* OptUseDef_1 = find<QRadioButton>("OptUseDef_1");
    QPushButton* SetDefBut = find<QPushButton>("SetDefBut");
    QLabel* Label10 = find<QLabel>("Label10");
    FieldEdit* FFile = find<FieldEdit>("FFile");
    QGroupBox* Frame3 = find<QGroupBox>("Frame3");
    FieldEdit* FPerson = find<FieldEdit>("FPerson");
    QGroupBox* Frame4 = find<QGroupBox>("Frame4");
    QLabel* Label1 = find<QLabel>("Label1");
    FieldEdit* FProgram = find<FieldEdit>("FProgram");
    QPushButton* CustBut = find<QPushButton>("CustBut");
    QLabel* Label3 = find<QLabel>("Label3");
    FieldEdit* FPat = find<FieldEdit>("FPat");
    QPushButton* MakeDefBut = find<QPushButton>("MakeDefBut");
    FieldEdit* FStart = find<FieldEdit>("FStart");
};

// "AutoFill Preferences".
struct DefFillControls : NamedControls {
    // The structs here all take a plain QWidget&, so the compiler accepts the wrong window. With
    // explicit, a test at least has to name the struct it wants, and no window turns into one
    // silently.
    explicit DefFillControls(QWidget& window) : NamedControls(window) { }
    QFrame* Shape1 = find<QFrame>("Shape1");
    QGroupBox* Frame1 = find<QGroupBox>("Frame1");
    QLabel* Label10 = find<QLabel>("Label10");
    FieldEdit* DefFillCity = find<FieldEdit>("DefFillCity");
    QLabel* Label1 = find<QLabel>("Label1");
    FieldEdit* DefFillState = find<FieldEdit>("DefFillState");
    QLabel* Label2 = find<QLabel>("Label2");
    FieldEdit* DefFillZip = find<FieldEdit>("DefFillZip");
    QLabel* Label3 = find<QLabel>("Label3");
    FieldEdit* DefFillArea1 = find<FieldEdit>("DefFillArea1");
    QLabel* Label4 = find<QLabel>("Label4");
    FieldEdit* DefFillArea2 = find<FieldEdit>("DefFillArea2");
    QLabel* Label5 = find<QLabel>("Label5");
    FieldEdit* DefFillEmail = find<FieldEdit>("DefFillEmail");
    QPushButton* AutoFillButton = find<QPushButton>("AutoFillButton");
};

// "QelDialer".
struct DialerControls : NamedControls {
    // The lookups happen at construction only, and the results are raw pointers that this struct
    // does not delete. Build it once the window has its controls, and do not use it after the
    // window is destroyed.
    explicit DialerControls(QWidget& window) : NamedControls(window) { }
    // A plain QLineEdit, unlike the FieldEdit boxes of the preference windows, so a test can use
    // only what QLineEdit offers.
    QLineEdit* DialStatus = find<QLineEdit>("DialStatus");
    QPushButton* DialDial = find<QPushButton>("DialDial");
    QPushButton* DialQuit = find<QPushButton>("DialQuit");
};

// The start-up window.
struct StartUpControls : NamedControls {
    explicit StartUpControls(QWidget& window) : NamedControls(window) { }
    QLabel* Picture1 = find<QLabel>("Picture1");
    QFrame* Shape1 = find<QFrame>("Shape1");
    QPushButton* StartBut2 = find<QPushButton>("StartBut2");
};

// The first-run window that asks for the owner's name.
struct PersonalizeControls : NamedControls {
    explicit PersonalizeControls(QWidget& window) : NamedControls(window) { }
    QFrame* Shape1 = find<QFrame>("Shape1");
    QLabel* PersonLabel = find<QLabel>("PersonLabel");
    FieldEdit* PersonName = find<FieldEdit>("PersonName");
    QPushButton* PersonOK = find<QPushButton>("PersonOK");
};

// "About QelAddress 2.0".
struct AboutControls : NamedControls {
    explicit AboutControls(QWidget& window) : NamedControls(window) { }
    // Picture1 is also a name in the start-up window, and Label4 one in the autofill window.
    // Keeping a struct for each window stops them from colliding.
    QLabel* Picture1 = find<QLabel>("Picture1");
    QLabel* Label4 = find<QLabel>("Label4");
    QPushButton* AllRightyThen = find<QPushButton>("AllRightyThen");
};

}  // namespace qel::test
