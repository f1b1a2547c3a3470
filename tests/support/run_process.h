#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace orvane::testing {

struct ProcessResult {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program in the current working directory and waits for it, at
// most `timeout_ms`: a program still running then (one that hangs) is
// killed, and its exit code is -1.
inline ProcessResult run_process(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                                 int timeout_ms = 120000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

}  // namespace orvane::testing
