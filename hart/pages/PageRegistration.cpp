#include "hart/pages/PageRegistration.h"

namespace NavuHart {

void registerPages()
{
    // One line a page, each page's own registration function.
    registerConfigurationPage();
}

} // namespace NavuHart
