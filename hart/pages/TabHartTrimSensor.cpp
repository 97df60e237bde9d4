#include "hart/pages/PageRegistration.h"
namespace NavuHart {
void registerTrimSensorPage() {}
} // namespace NavuHart
