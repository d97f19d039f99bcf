#!/usr/bin/python3
"""Prints what a PSD reader sees in a file, as JSON: each layer's name,
visibility, opacity, blend key, rectangle and RGBA pixels, the merged
image's RGBA pixels, and the reader's own composite of the layers over
transparency."""
import json
import sys

import numpy as np
from psd_tools import PSDImage


def rgba(image):
    return np.asarray(image.convert("RGBA")).reshape(-1).tolist()


psd = PSDImage.open(sys.argv[1])
print(json.dumps({
    "size": [psd.width, psd.height],
    "layers": [{
        "name": layer.name,
        "visible": layer.visible,
        "opacity": layer.opacity,
        "blend": layer.blend_mode.value.decode("latin-1"),
        "bbox": list(layer.bbox),
        "pixels": rgba(layer.topil()),
    } for layer in psd],
    "merged": rgba(psd.topil()),
    "mergedMode": psd.topil().mode,
    "recomposited": rgba(psd.composite(force=True)),
}))
