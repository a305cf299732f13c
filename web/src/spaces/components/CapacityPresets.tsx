import type { CapacityPreset } from "../capacityRules";

export function CapacityPresets({ presets, onPick }: { presets: CapacityPreset[]; onPick: (text: string) => void }) {
  return (
    <div className="space-capacity-presets" role="group" aria-label="空间容量快捷选择">
      {presets.map((preset) => (
        <button key={preset.label} type="button" onClick={() => onPick(preset.text)}>
          {preset.label}
        </button>
      ))}
    </div>
  );
}

export function CapacitySummary({ boxes }: { boxes: [string, string][] }) {
  return (
    <div className="space-capacity-summary">
      {boxes.map(([label, value]) => (
        <div key={label}>
          <span>{label}</span>
          <strong>{value}</strong>
        </div>
      ))}
    </div>
  );
}
