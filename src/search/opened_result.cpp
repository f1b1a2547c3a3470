#include "opened_result.h"

#include "common/error.h"

namespace orvane {

OpenedResult open_result(const QString& sidecar_path)
{
    throw Error(sidecar_path.toStdString() + ": reading result files is not built yet");
}

}  // namespace orvane
