-- The class report's amounts are money: the list's grouping pop-up sums them and the cross
-- table's sum row adds up its columns.
update t_sys_app_detail
  set content = replace(content, 'f:amount,n:金额,w:80;","FilterType":2',
                        'f:amount,n:金额,w:80,dt:money;","FilterType":2')
  where id = 'classReport_8039020';
update t_sys_app_detail
  set content = replace(content, '"CrossField":"f:ItemName,n:项目",',
                        '"CrossField":"f:ItemName,n:项目,dt:money",')
  where id = 'classReport_8039020';
