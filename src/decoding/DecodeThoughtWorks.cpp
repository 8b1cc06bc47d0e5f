#include "DecoderMethods.h"

#include "AppError.h"
#include "ErrorReport.h"
#include "FileHelpers.h"
#include "FileLock.h"
#include "FormContext.h"
#include "LocationTags.h"
#include "ProgramPaths.h"
#include "RoundHalfEven.h"
#include "RunAndWait.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
const QLatin1String ReaderName("/QRCode");
const QLatin1String ResultName("/Result.dec");

void changeCurrentFolder(const QString& folder)
{
    if (::chdir(QFile::encodeName(folder).constData()) != 0) {
        const int error = errno;
        throw AppError(QStringLiteral("Cannot make '%1' the current folder: %2")
                           .arg(folder, QString::fromLocal8Bit(strerror(error))),
                       error == EACCES ? ErrorNumber::PermissionDenied : ErrorNumber::PathNotFound);
    }
}
} // namespace

QString DecodeThoughtWorks(FormContext& form, const QString& path)
{
    StatementTrap trap(form.ui, QLatin1String(LocationTag::DecodeThoughtWorks));
    QString reader;
    QString folder;
    QStringList arguments;
    struct {
        QString program;
        QStringList arguments;
    } command;
    QString text;
    QString result;

    trap.run(100, [&] { changeCurrentFolder(ProgramFolder()); });
    trap.run(102, [&] { reader = ProgramFolder() + ReaderName; });
    trap.run(104, [&] { folder = ProgramFolder(); });
    // Other copies of the program share the result file of the program
    // folder: one call at a time, from before the old result goes until the
    // new one is read and removed. A missing reader is not locked.
    FileLock callLock(form.ui, reader, FileLock::Target::File, FileLock::Kind::Exclusive);
    trap.run(106, [&] { DeleteFileQuietly(form.ui, folder + ResultName); });
    // The image path travels as one argument of its own, so blanks, quotes or
    // any other character in it can neither split it nor add arguments.
    trap.run(108, [&] { arguments = {QStringLiteral("type=decode"), "output=" + path}; });
    trap.run(110, [&] { command = {reader, arguments}; });
    trap.run(112, [&] {
        RunAndWait(form.ui, command.program, command.arguments, 0, &form.ProgressBar1,
                   form.ProgressBar1.text(),
                   static_cast<int>(RoundHalfEven(form.ProgressBar1.value())),
                   form.ListView1.count());
    });
    if (trap.test(114, [&] { return !PlainFileExists(folder + ResultName); })) {
        trap.run(126, [&] { result.clear(); });
        return result;
    }
    trap.run(116, [&] { text = ReadWholeFile(folder + ResultName); });
    if (trap.test(118, [&] { return text.isEmpty() || text == QLatin1String("empty file"); }))
        trap.run(122, [&] { result.clear(); });
    else
        trap.run(120, [&] { result = text; });
    trap.run(124, [&] { DeleteFileQuietly(form.ui, folder + ResultName); });
    return result;
}
