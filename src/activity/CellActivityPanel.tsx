export type CellActivityPanelProps = {
  serverBaseUrl: string;
  authToken: string | null;
  sceneId: string;
  cellId: string;
  onOpenJob?: (jobId: string) => void;
};

export function CellActivityPanel(props: CellActivityPanelProps) {
  void props;
  return null;
}
