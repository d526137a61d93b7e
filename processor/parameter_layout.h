#pragma once

namespace quelvane
{

// The skew that puts `mid` at normalised 0.5.
double skewForMidTravel (double start, double end, double mid);

} // namespace quelvane
