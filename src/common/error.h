#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace orvane {

// The one exception type of the engine. Its message is meant for the user:
// it names the file and, where there is one, the line or field at fault
// ("hip_main.dat: line 1207: field 8 is missing").
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A long job stopped because the user asked it to (a cancelled chooser
// whose maps were discarded, a closed window, Ctrl-C). It has written
// nothing and removed its temporary files.
class Cancelled : public Error {
public:
    using Error::Error;
};

// The poll of a long computation: throws Cancelled when `cancelled` is set
// and says to stop. The job that asked gives the user its own message.
inline void stop_if_asked(const std::function<bool()>& cancelled)
{
    if (cancelled && cancelled()) throw Cancelled("stopped");
}

}  // namespace orvane
