// Everything a host needs to drive the configuration driver library.
#pragma once

#include <zol/com.h>
#include <zol/exports.h>
#include <zol/host_interfaces.h>
#include <zol/instance_handle.h>
#include <zol/status.h>
#include <zol/values.h>
#include <zol/wide_string.h>
