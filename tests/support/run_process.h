/*
 * Starts an external program, waits up to two minutes for it and returns its exit code with its
 * standard output and standard error kept apart.
 */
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

// Runs a program in the current working directory and waits for it.
inline ProcessResult run_process(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(120000);
    // A crash is reported as -1, the value a fresh ProcessResult also holds.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

}  // namespace orvane::testing
