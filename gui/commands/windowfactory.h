// The secondary windows a command shows, as the command sees them. Whoever
// owns the program's windows makes each on its first reference and keeps
// it for the run; a command never creates a window itself.
#pragma once

#include "core/book/entry.h"

#include <QString>

class QWidget;

namespace qel {

// "QelDialer", as the Dial buttons use it.
class DialerView {
public:
    virtual ~DialerView() = default;
    // Shows the window with this dial string.
    virtual void showDialString(const QString& dialString) = 0;
};

// "AutoFill Preferences": the values a new entry can start with.
class DefaultFillView {
public:
    virtual ~DefaultFillView() = default;
    virtual QWidget* asWidget() = 0;
    // The value the window holds for one of kDefaultFillFields.
    virtual QString value(Field field) const = 0;
};

class WindowFactory {
public:
    virtual ~WindowFactory() = default;
    virtual DialerView& dialerView() = 0;
    virtual DefaultFillView& defaultFillView() = 0;
};

}  // namespace qel
