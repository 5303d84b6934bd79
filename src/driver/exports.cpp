// Exported entry points: written with the driver object.
