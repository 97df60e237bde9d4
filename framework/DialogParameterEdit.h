#pragma once

// DialogParameterEdit lives with DialogNamePick, which shares its layout.
#include "framework/DialogNamePick.h"
