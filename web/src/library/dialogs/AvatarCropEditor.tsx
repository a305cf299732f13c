// The avatar crop editor: the picture with its crop box and eight handles, and four sliders.
import { useRef, type KeyboardEvent, type PointerEvent } from "react";
import type { AvatarCrop } from "./avatarCrop";
import {
  CROP_HANDLES,
  dragCrop,
  keyboardCrop,
  pointerDelta,
  setCropField,
  sliderRanges,
  type CropMode,
  type CropRect,
} from "./avatarCropRules";

interface CropDrag {
  mode: CropMode;
  pointerId: number;
  startClientX: number;
  startClientY: number;
  start: CropRect;
  wrapWidth: number;
  wrapHeight: number;
}

export function AvatarCropEditor({
  crop,
  onChange,
  onRemove,
}: {
  crop: AvatarCrop;
  onChange: (crop: AvatarCrop) => void;
  onRemove: () => void;
}) {
  const wrapRef = useRef<HTMLDivElement | null>(null);
  const dragRef = useRef<CropDrag | null>(null);

  const press = (mode: CropMode) => (event: PointerEvent<HTMLElement>) => {
    // A press on a handle does not also start a move of the box.
    event.stopPropagation();
    const wrap = wrapRef.current;
    if (!wrap || !wrap.contains(event.currentTarget)) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const box = wrap.getBoundingClientRect();
    dragRef.current = {
      mode,
      pointerId: event.pointerId,
      startClientX: event.clientX,
      startClientY: event.clientY,
      start: { cropX: crop.cropX, cropY: crop.cropY, cropWidth: crop.cropWidth, cropHeight: crop.cropHeight },
      wrapWidth: box.width,
      wrapHeight: box.height,
    };
  };

  const move = (event: PointerEvent<HTMLElement>) => {
    const drag = dragRef.current;
    if (!drag || drag.pointerId !== event.pointerId) return;
    const { dx, dy } = pointerDelta(drag, event.clientX, event.clientY);
    onChange({ ...crop, ...dragCrop(drag.start, drag.mode, dx, dy) });
  };

  const release = (event: PointerEvent<HTMLElement>) => {
    const drag = dragRef.current;
    if (!drag || drag.pointerId !== event.pointerId) return;
    event.currentTarget.releasePointerCapture?.(event.pointerId);
    dragRef.current = null;
  };

  const key = (event: KeyboardEvent<HTMLElement>) => {
    const next = keyboardCrop(crop, event.key, event.shiftKey);
    if (!next) return;
    event.preventDefault();
    onChange({ ...crop, ...next });
  };

  const pointerHandlers = { onPointerMove: move, onPointerUp: release, onPointerCancel: release };

  return (
    <div className="avatar-crop-editor">
      <div className="avatar-crop-image-wrap" ref={wrapRef}>
        <img src={crop.sourceUrl} alt="头像预览" draggable={false} />
        <div
          className="avatar-crop-box"
          role="slider"
          tabIndex={0}
          aria-label="裁剪框"
          aria-valuetext={`${Math.round(crop.cropX)}%, ${Math.round(crop.cropY)}%, ${Math.round(crop.cropWidth)}% × ${Math.round(crop.cropHeight)}%`}
          style={{ left: `${crop.cropX}%`, top: `${crop.cropY}%`, width: `${crop.cropWidth}%`, height: `${crop.cropHeight}%` }}
          onPointerDown={press("move")}
          onKeyDown={key}
          {...pointerHandlers}
        >
          {CROP_HANDLES.map((handle) => (
            <span
              key={handle}
              className={`avatar-crop-handle avatar-crop-handle-${handle}`}
              data-handle={handle}
              onPointerDown={press(handle)}
              {...pointerHandlers}
            />
          ))}
        </div>
      </div>
      <div className="avatar-crop-controls">
        {sliderRanges(crop).map((range) => (
          <label key={range.field}>
            <small>{range.label}</small>
            <input
              type="range"
              min={range.min}
              max={range.max}
              step={1}
              value={crop[range.field]}
              onChange={(event) => onChange({ ...crop, ...setCropField(crop, range.field, Number(event.target.value)) })}
            />
          </label>
        ))}
        <button type="button" className="ghost-button" onClick={onRemove}>
          移除图片
        </button>
      </div>
    </div>
  );
}
