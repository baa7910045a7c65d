#include "common/rasterthreads.h"

#include <QThreadPool>

namespace common {

void keepRasterFillsOnOneThread()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

} // namespace common
