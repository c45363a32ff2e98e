// A window's controls found by their object names, as a user sees them: the
// windows keep their generated layouts to themselves.
#pragma once

#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

namespace qel::test {

class NamedControls {
protected:
    explicit NamedControls(QWidget& window) : window_(window) { }

    // The control of that name and type; a test that names a control the
    // window lacks fails at once rather than on a null pointer.
    template <typename T> T* find(const char* name) const
    {
        T* control = window_.findChild<T*>(QLatin1String(name));
        if (!control)
            throw std::logic_error("window " + window_.objectName().toStdString() + " has no " + name);
        return control;
    }

private:
    QWidget& window_;
};

}  // namespace qel::test
