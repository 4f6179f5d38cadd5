#pragma once

// The bottom of the fixture, were it not for gamma below.
