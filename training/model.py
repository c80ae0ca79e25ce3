"""The float network the trainer fits; its output times the scale is the
evaluation in centipawns (docs/net-format.md)."""

import os

# Waiting worker threads sleep rather than spin: the cores are shared.
os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")

import numpy as np
import torch
from torch import nn

import export
from records import INPUTS


class SquaredClippedRelu(torch.autograd.Function):
    """clamp(x, 0, 1)^2 with a hand-written gradient: torch's own goes
    through `where`, many times slower on this CPU build."""

    @staticmethod
    def forward(ctx, x):
        clipped = x.clamp(0.0, 1.0)
        ctx.save_for_backward(clipped.mul(2.0).masked_fill_(clipped >= 1.0, 0.0))
        return clipped.square()

    @staticmethod
    def backward(ctx, grad):
        (slope,) = ctx.saved_tensors
        return grad * slope


screlu = SquaredClippedRelu.apply


class Model(nn.Module):
    def __init__(self, hidden):
        super().__init__()
        self.hidden = hidden
        # Sparse input: each position sums the rows of its ~30 active features.
        self.features = nn.EmbeddingBag(INPUTS, hidden, mode="sum")
        self.feature_bias = nn.Parameter(torch.zeros(hidden))
        self.output = nn.Linear(2 * hidden, 1)
        with torch.no_grad():
            # Accumulators start of order 0.5, inside screlu's bend.
            self.features.weight.normal_(0.0, 0.1)
            self.feature_bias.fill_(0.25)

    def forward(self, stm_indices, nstm_indices, offsets):
        us = self.features(stm_indices, offsets) + self.feature_bias
        them = self.features(nstm_indices, offsets) + self.feature_bias
        return self.output(screlu(torch.cat((us, them), dim=1))).squeeze(1)

    def clamp_to_quantised_range(self):
        with torch.no_grad():
            self.features.weight.clamp_(-export.FEATURE_LIMIT, export.FEATURE_LIMIT)
            self.feature_bias.clamp_(-export.FEATURE_LIMIT, export.FEATURE_LIMIT)
            self.output.weight.clamp_(-export.OUTPUT_LIMIT, export.OUTPUT_LIMIT)
            self.output.bias.clamp_(-export.OUTPUT_BIAS_LIMIT, export.OUTPUT_BIAS_LIMIT)

    def quantise(self, scale=export.DEFAULT_SCALE):
        def array(t):
            return t.detach().cpu().numpy().astype(np.float64)
        return export.quantise(array(self.features.weight), array(self.feature_bias),
                               array(self.output.weight).reshape(-1), float(self.output.bias), scale)

    @classmethod
    def from_net(cls, net):
        """The float model that computes exactly what the integer net does,
        but for the integer divisions' truncation."""
        model = cls(net.hidden)
        with torch.no_grad():
            model.features.weight.copy_(torch.from_numpy(net.feature_weights / export.QA))
            model.feature_bias.copy_(torch.from_numpy(net.feature_biases / export.QA))
            model.output.weight.copy_(torch.from_numpy(net.output_weights / export.QB).reshape(1, -1))
            model.output.bias.fill_(net.output_bias / (export.QA * export.QB))
        return model
