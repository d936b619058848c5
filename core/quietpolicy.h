#pragma once

// Boost.Math's error policy for the distributions core uses: a domain, overflow or evaluation error gives a
// not-a-number (or infinite) result instead of an exception, which the callers test for.

#include <boost/math/policies/policy.hpp>

namespace core {

using QuietPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

} // namespace core
