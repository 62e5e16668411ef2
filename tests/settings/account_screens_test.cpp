#include "account_pages_fixture.h"
