#pragma once

#include <string_view>

namespace inkbridge {

// Deletes a job file (path ends in ".xml") and, beside it, its previews: the same base name with
// ".png" (front) and "_back.png" (back). The suite drops them with every preset; a job done or
// superseded takes them along, or the folder would only ever grow. Missing previews are no error.
// False when the job file itself could not be deleted.
bool DeleteJobFile(std::string_view path);

}  // namespace inkbridge
