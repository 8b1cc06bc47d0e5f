#include "ResultFile.h"

#include <QSaveFile>

bool WriteResultFile(const QByteArray& bytes, QString* error)
{
    QSaveFile file(QStringLiteral("Result.dec"));
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
