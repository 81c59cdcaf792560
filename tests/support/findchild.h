#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace kestrune::test {

// The child of `parent` with the objectName `name`, at any depth. A missing one fails the test.
template <class T> T* child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(std::string("no child named ") + name);
    return found;
}

} // namespace kestrune::test
