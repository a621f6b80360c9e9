// Whether what a program prints reaches a terminal, which would act on the control bytes in it.
#pragma once

namespace os {

bool standard_output_is_a_terminal();

}  // namespace os
