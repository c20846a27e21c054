#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace plumet {

// What a question asks when its matter may change while the author reads it
// (the jobs a quit would end, which go on meanwhile): the question shows
// `message()`, and shows it anew on each `changed`. None: nothing is left to
// ask, and the question goes.
class Question : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    virtual std::optional<QString> message() const = 0;

  signals:
    void changed();
};

} // namespace plumet
