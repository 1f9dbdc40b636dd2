#include "recording_desktop.h"
