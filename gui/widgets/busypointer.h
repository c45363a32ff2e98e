// The busy (hourglass) pointer over every window of the program while a long
// piece of work runs; the pointer returns however the work ends. Put no
// message box inside: its pointer would be the hourglass too.
#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace qel {

class BusyPointer {
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace qel
