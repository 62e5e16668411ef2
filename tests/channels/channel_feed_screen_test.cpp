// The feed screen is tested once its views exist.
#include <gtest/gtest.h>
