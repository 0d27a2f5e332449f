#pragma once
// A data header, which base must not include.
