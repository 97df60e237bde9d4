#include "hart/pages/PageRegistration.h"

namespace NavuHart {

void registerPages()
{
    // One line a page, each page's own registration function.
    registerTrimCurrentPage();
    registerTrimSensorPage();
    registerValuesPage();
}

} // namespace NavuHart
