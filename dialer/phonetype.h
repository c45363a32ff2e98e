// The phone-type options of the two telephone blocks: choosing one stores
// its code and lets that number be dialled.
#pragma once

#include <QObject>
#include <QString>

namespace qel {

class MainWindow;

// Code stored for option index 0 Home, 1 Work, 2 Pager/Cellular.
QString phoneTypeCode(int index);

class PhoneTypes : public QObject {
    Q_OBJECT
public:
    explicit PhoneTypes(MainWindow& window);

    // Option "index" of number 1 or 2 was chosen.
    void chooseType(int number, int index);

private:
    MainWindow& window_;
};

}  // namespace qel
